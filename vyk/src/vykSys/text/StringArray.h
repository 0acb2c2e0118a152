#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

// An array of strings whose positions may count from the end: a negative position i stands for
// i + Count() + 1, so -1 is one past the last element and -2 the last one. Positions beyond the ends
// are held to them: above Count() means Count(), below -(Count() + 1) means 0.
class StringArray : public vyk::Array<vyk::String> {
public:
    StringArray() = default;

    int32_t NormalizeIndex(int32_t index) const;

    // A copy of the element at the position; empty at Count().
    vyk::String At(int32_t index) const;
    // Empty when the array is.
    vyk::String First() const;
    vyk::String Last() const;
    // The element's address; one past the last element at Count().
    vyk::String* ItemAddress(int32_t index);

    void Insert(int32_t index, const vyk::String& text);
    void InsertArray(int32_t index, const StringArray& other);
    // Removes the elements from start up to end (not included).
    void Remove(int32_t start, int32_t end);
    // The elements from start up to end (not included), with the separator between them.
    vyk::String Join(int32_t start, int32_t end, char separator) const;

    // Whether the pattern's elements equal the elements from index on (case-sensitive).
    bool MatchesAt(const StringArray& pattern, int32_t index) const;
    // The first index at or after start where the pattern matches, or -1.
    int32_t FindSequence(const StringArray& pattern, int32_t start = 0) const;
    int32_t Find(const vyk::String& text, int32_t start = 0) const;
    // The last index at or before start where the pattern matches, or -1.
    int32_t FindLastSequence(const StringArray& pattern, int32_t start = -1) const;
    int32_t FindLast(const vyk::String& text, int32_t start = -1) const;

    bool operator==(const StringArray& other) const;
    // Element by element; an array that is a prefix of the other is lower.
    bool operator<(const StringArray& other) const;
    StringArray& operator+=(const StringArray& other);

    // Appends the pieces of the text between the characters of the separator set, empty ones included:
    // «a,,b,» at «,» adds «a», «», «b» and «». An empty set appends the whole text.
    void SplitAt(const vyk::String& text, const vyk::String& separators);
};

StringArray operator+(const StringArray& first, const StringArray& second);

// Replaces the array's elements with the pieces of the text between separator characters. Empty pieces
// are dropped but the last one always counts: «a,,b,» at «,» gives «a», «b» and «».
void Tokenize(vyk::String text, StringArray& pieces, const char* separators);
