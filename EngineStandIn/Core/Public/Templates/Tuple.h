#pragma once

#include <tuple>
#include "Templates/UnrealTemplate.h"
#include "Templates/TypeHash.h"

/** A key/value pair; containers expose their elements through it. */
template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key{};
	ValueType Value{};

	TPair() = default;
	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(Forward<K>(InKey)), Value(Forward<V>(InValue)) {}

	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
	bool operator!=(const TPair& Other) const { return !(*this == Other); }
	bool operator<(const TPair& Other) const { return Key < Other.Key || (!(Other.Key < Key) && Value < Other.Value); }

	// Structured bindings read the same members the engine's tuple-based pair has.
	template <size_t I> auto& get() & { if constexpr (I == 0) return Key; else return Value; }
	template <size_t I> const auto& get() const& { if constexpr (I == 0) return Key; else return Value; }
};

namespace std
{
	template <typename K, typename V> struct tuple_size<TPair<K, V>> : std::integral_constant<size_t, 2> {};
	template <typename K, typename V> struct tuple_element<0, TPair<K, V>> { using type = K; };
	template <typename K, typename V> struct tuple_element<1, TPair<K, V>> { using type = V; };
}

template <typename K, typename V>
uint32 GetTypeHash(const TPair<K, V>& Pair) { return HashCombine(GetTypeHash(Pair.Key), GetTypeHash(Pair.Value)); }

template <typename... Types>
struct TTuple : public std::tuple<Types...>
{
	using std::tuple<Types...>::tuple;
	template <int32 Index> auto& Get() & { return std::get<Index>(*this); }
	template <int32 Index> const auto& Get() const& { return std::get<Index>(*this); }
};

namespace std
{
	template <typename... T> struct tuple_size<TTuple<T...>> : std::integral_constant<size_t, sizeof...(T)> {};
	template <size_t I, typename... T> struct tuple_element<I, TTuple<T...>> : tuple_element<I, std::tuple<T...>> {};
}

template <typename... Types>
TTuple<std::decay_t<Types>...> MakeTuple(Types&&... Args) { return TTuple<std::decay_t<Types>...>(Forward<Types>(Args)...); }

template <typename K, typename V>
TPair<std::decay_t<K>, std::decay_t<V>> MakePair(K&& Key, V&& Value) { return { Forward<K>(Key), Forward<V>(Value) }; }
