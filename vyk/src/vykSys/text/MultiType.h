#pragma once

#include "vykSys/text/String.h"

#include <cstddef>
#include <new>
#include <typeinfo>

namespace vyk {

// Describes a value type, so that code can copy, construct, destroy, convert and print values it knows
// only by their descriptor. One descriptor per type (bool, int, unsigned int, float, vyk::String), each a
// static object with no state; values live in storage the caller provides.
//
// Text forms (raw false) are readable and convert losslessly: a number written as text reads back as
// the same number. Raw forms (raw true) are the value's bytes appended to the string.
class MultiType {
public:
    virtual ~MultiType();

    virtual const std::type_info& GetTypeInfo() const = 0;
    // Bytes of one value.
    virtual size_t GetSize() const = 0;
    // Each of these does nothing when given null storage.
    virtual void CopyConstruct(void* destination, const void* source) const = 0;
    virtual void Construct(void* destination) const = 0;
    virtual void Destroy(void* value) const = 0;
    // Sets the destination from a value of the source's type: directly between numbers and bools, else
    // by writing the source as text and reading it back with this descriptor.
    virtual void Convert(void* destination, const MultiType& sourceType, const void* source) const;
    virtual bool FromText(void* destination, const String& text, bool raw) const;
    virtual bool ToText(const void* source, String& text, bool raw) const;

protected:
    void ConvertThroughText(void* destination, const MultiType& sourceType, const void* source) const;
};

// The type-generic part of a descriptor.
template <typename T>
class MultiTypeImp : public MultiType {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(T); }
    size_t GetSize() const override { return sizeof(T); }
    void CopyConstruct(void* destination, const void* source) const override
    {
        if (destination)
            new (destination) T(*static_cast<const T*>(source));
    }
    // Numbers and bools start at 0, strings empty.
    void Construct(void* destination) const override
    {
        if (destination)
            new (destination) T();
    }
    void Destroy(void* value) const override
    {
        if (value)
            static_cast<T*>(value)->~T();
    }
};

class MultiTypeBool : public MultiTypeImp<bool> {
public:
    static const MultiTypeBool& Instance();
    void Convert(void* destination, const MultiType& sourceType, const void* source) const override;
    bool FromText(void* destination, const String& text, bool raw) const override;
    bool ToText(const void* source, String& text, bool raw) const override;
};

class MultiTypeInt : public MultiTypeImp<int> {
public:
    static const MultiTypeInt& Instance();
    void Convert(void* destination, const MultiType& sourceType, const void* source) const override;
    bool FromText(void* destination, const String& text, bool raw) const override;
    bool ToText(const void* source, String& text, bool raw) const override;
};

class MultiTypeUInt : public MultiTypeImp<unsigned int> {
public:
    static const MultiTypeUInt& Instance();
    void Convert(void* destination, const MultiType& sourceType, const void* source) const override;
    bool FromText(void* destination, const String& text, bool raw) const override;
    bool ToText(const void* source, String& text, bool raw) const override;
};

class MultiTypeFloat : public MultiTypeImp<float> {
public:
    static const MultiTypeFloat& Instance();
    void Convert(void* destination, const MultiType& sourceType, const void* source) const override;
    bool FromText(void* destination, const String& text, bool raw) const override;
    bool ToText(const void* source, String& text, bool raw) const override;
};

class MultiTypeString : public MultiTypeImp<String> {
public:
    static const MultiTypeString& Instance();
    bool FromText(void* destination, const String& text, bool raw) const override;
    bool ToText(const void* source, String& text, bool raw) const override;
};

} // namespace vyk
