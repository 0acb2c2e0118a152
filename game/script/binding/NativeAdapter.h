#pragma once

#include "game/script/binding/ScriptBinding.h"
#include "game/script/binding/ScriptWords.h"
#include "vykSys/time/Sequence.h"

#include <tuple>
#include <type_traits>
#include <utility>

// The engine function bound to one native: it unpacks the argument words by the member's parameter
// types, calls the member and packs its answer. A class native is a member of the class's engine side
// (self is the script object); a latent one takes the owner first and answers a sequence. A native of a
// native type is a static member taking the value's slot first. A member that is missing or has a
// parameter type no script type maps to fails to compile.
namespace scriptbind {

// One argument, decoded for the length of the call. A string argument holds an empty string of its own
// when the word is null; a result slot is the call's result place, not a word.
template <typename T>
struct Argument {
    Argument(vyk::ScriptWord word, void* /*result*/) : value(scriptwords::Decode<T>(word)) {}
    T Get() const { return value; }
    T value;
};
template <>
struct Argument<const vyk::String&> : scriptwords::TextArgument {
    Argument(vyk::ScriptWord word, void* /*result*/) : TextArgument(word) {}
};
template <typename V>
struct Argument<scriptwords::ResultSlot<V>> {
    Argument(vyk::ScriptWord /*word*/, void* result) : value{static_cast<vyk::ScriptWord*>(result)} {}
    scriptwords::ResultSlot<V> Get() const { return value; }
    scriptwords::ResultSlot<V> value;
};

// Words beyond the count the call passed read as 0.
inline vyk::ScriptWord WordAt(int32_t count, const vyk::ScriptWord* arguments, size_t index)
{
    return int32_t(index) < count ? arguments[index] : 0;
}

// Decodes the words for parameters A..., calls and stores an answer of type R.
template <typename R, typename... A>
struct Unpacked {
    template <typename Call, size_t... I>
    static void Run(Call& call, int32_t count, const vyk::ScriptWord* arguments, void* result,
                    std::index_sequence<I...>)
    {
        std::tuple<Argument<A>...> unpacked{Argument<A>(WordAt(count, arguments, I), result)...};
        if constexpr (std::is_void_v<R>)
            call(std::get<I>(unpacked).Get()...);
        else
            scriptwords::Store(result, call(std::get<I>(unpacked).Get()...));
        (void)unpacked;
        (void)count;
        (void)arguments;
        (void)result;
    }
};

template <auto Member>
struct Adapter;

// The latent form's parameters after the owner.
template <typename S, auto Member, typename... A>
struct Latent;
template <typename S, auto Member, typename... A>
struct Latent<S, Member, vyk::ScriptObject*, A...> {
    static vyk::Sequence* Run(S* self, vyk::ScriptObject* owner, int32_t count, const vyk::ScriptWord* arguments)
    {
        vyk::Sequence* started = nullptr;
        auto call = [self, owner, &started](auto&&... values) {
            started = (self->*Member)(owner, std::forward<decltype(values)>(values)...);
        };
        Unpacked<void, A...>::Run(call, count, arguments, nullptr, std::index_sequence_for<A...>{});
        return started;
    }
};

// A native of a class: self is the script object. A member answering a sequence is latent and takes the
// owner, the object whose thread calls it, before the arguments.
template <typename S, typename R, typename... A, R (S::*Member)(A...)>
struct Adapter<Member> {
    static constexpr bool kLatent = std::is_same_v<R, vyk::Sequence*>;

    static vyk::ScriptWord Function(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void* result)
        requires(!kLatent)
    {
        if (S* self = dynamic_cast<S*>(static_cast<vyk::ScriptObject*>(receiver))) {
            auto call = [self](auto&&... values) -> R { return (self->*Member)(std::forward<decltype(values)>(values)...); };
            Unpacked<R, A...>::Run(call, count, arguments, result, std::index_sequence_for<A...>{});
        }
        return 0;
    }
    static vyk::Sequence* Sequence(void* receiver, vyk::ScriptObject* owner, int32_t count,
                                   const vyk::ScriptWord* arguments)
        requires(kLatent)
    {
        S* self = dynamic_cast<S*>(static_cast<vyk::ScriptObject*>(receiver));
        return self ? Latent<S, Member, A...>::Run(self, owner, count, arguments) : nullptr;
    }
};

// A native of a native type: a static member taking the value's slot first. One answering a sequence is
// latent; the owner does not reach it.
template <typename V, typename R, typename... A, R (*Member)(scriptwords::NativeSlot<V>, A...)>
struct Adapter<Member> {
    static constexpr bool kLatent = std::is_same_v<R, vyk::Sequence*>;

    static vyk::Sequence* Sequence(void* receiver, vyk::ScriptObject* /*owner*/, int32_t count,
                                   const vyk::ScriptWord* arguments)
        requires(kLatent)
    {
        const scriptwords::NativeSlot<V> self{static_cast<vyk::ScriptWord*>(receiver)};
        vyk::Sequence* started = nullptr;
        auto call = [self, &started](auto&&... values) { started = Member(self, std::forward<decltype(values)>(values)...); };
        Unpacked<void, A...>::Run(call, count, arguments, nullptr, std::index_sequence_for<A...>{});
        return started;
    }
    static vyk::ScriptWord Function(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void* result)
        requires(!kLatent)
    {
        const scriptwords::NativeSlot<V> self{static_cast<vyk::ScriptWord*>(receiver)};
        auto call = [self](auto&&... values) -> R { return Member(self, std::forward<decltype(values)>(values)...); };
        Unpacked<R, A...>::Run(call, count, arguments, result, std::index_sequence_for<A...>{});
        return 0;
    }
};

// The row of the binding table for a native at a declaration index.
template <auto Member>
constexpr ClassNative Native(int32_t index)
{
    if constexpr (Adapter<Member>::kLatent)
        return ClassNative{index, nullptr, &Adapter<Member>::Sequence};
    else
        return ClassNative{index, &Adapter<Member>::Function, nullptr};
}

} // namespace scriptbind
