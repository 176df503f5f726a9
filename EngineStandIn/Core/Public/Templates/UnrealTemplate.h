#pragma once

#include <type_traits>
#include <utility>
#include "HAL/Platform.h"

template <typename T>
FORCEINLINE constexpr std::remove_reference_t<T>&& MoveTemp(T&& Obj) noexcept
{
	return static_cast<std::remove_reference_t<T>&&>(Obj);
}

template <typename T>
FORCEINLINE constexpr T CopyTemp(const T& Value) { return Value; }

template <typename T>
FORCEINLINE constexpr T&& Forward(std::remove_reference_t<T>& Obj) noexcept { return static_cast<T&&>(Obj); }

template <typename T>
FORCEINLINE constexpr T&& Forward(std::remove_reference_t<T>&& Obj) noexcept { return static_cast<T&&>(Obj); }

template <typename T>
FORCEINLINE void Swap(T& A, T& B) { T Tmp = MoveTemp(A); A = MoveTemp(B); B = MoveTemp(Tmp); }

template <typename T, typename U = T>
FORCEINLINE T Exchange(T& Obj, U&& NewValue) { T Old = MoveTemp(Obj); Obj = Forward<U>(NewValue); return Old; }

template <typename T>
FORCEINLINE const T& AsConst(T& Ref) { return Ref; }

template <typename T> struct TRemoveReference { typedef std::remove_reference_t<T> Type; };
template <typename T> struct TDecay { typedef std::decay_t<T> Type; };
template <typename T> struct TIsPointer { enum { Value = std::is_pointer_v<T> }; };
template <typename A, typename B> struct TIsSame { enum { Value = std::is_same_v<A, B> }; };

/** Restores a variable's value when the scope ends. */
template <typename T>
struct TGuardValue
{
	TGuardValue(T& InRef, const T& NewValue) : Ref(InRef), Old(InRef) { Ref = NewValue; }
	~TGuardValue() { Ref = Old; }
	TGuardValue(const TGuardValue&) = delete;
	TGuardValue& operator=(const TGuardValue&) = delete;
private:
	T& Ref;
	T Old;
};

class FNoncopyable
{
protected:
	FNoncopyable() = default;
	~FNoncopyable() = default;
private:
	FNoncopyable(const FNoncopyable&) = delete;
	FNoncopyable& operator=(const FNoncopyable&) = delete;
};

#define UE_NONCOPYABLE(TypeName) \
	TypeName(TypeName&&) = delete; TypeName(const TypeName&) = delete; \
	TypeName& operator=(const TypeName&) = delete; TypeName& operator=(TypeName&&) = delete;

#define ENUM_CLASS_FLAGS(Enum) \
	inline constexpr Enum& operator|=(Enum& L, Enum R) { return L = (Enum)((std::underlying_type_t<Enum>)L | (std::underlying_type_t<Enum>)R); } \
	inline constexpr Enum& operator&=(Enum& L, Enum R) { return L = (Enum)((std::underlying_type_t<Enum>)L & (std::underlying_type_t<Enum>)R); } \
	inline constexpr Enum& operator^=(Enum& L, Enum R) { return L = (Enum)((std::underlying_type_t<Enum>)L ^ (std::underlying_type_t<Enum>)R); } \
	inline constexpr Enum operator|(Enum L, Enum R) { return (Enum)((std::underlying_type_t<Enum>)L | (std::underlying_type_t<Enum>)R); } \
	inline constexpr Enum operator&(Enum L, Enum R) { return (Enum)((std::underlying_type_t<Enum>)L & (std::underlying_type_t<Enum>)R); } \
	inline constexpr Enum operator^(Enum L, Enum R) { return (Enum)((std::underlying_type_t<Enum>)L ^ (std::underlying_type_t<Enum>)R); } \
	inline constexpr bool operator!(Enum E) { return !(std::underlying_type_t<Enum>)E; } \
	inline constexpr Enum operator~(Enum E) { return (Enum)~(std::underlying_type_t<Enum>)E; }

template <typename Enum>
constexpr bool EnumHasAnyFlags(Enum Flags, Enum Contains)
{
	return ((std::underlying_type_t<Enum>)Flags & (std::underlying_type_t<Enum>)Contains) != 0;
}
template <typename Enum>
constexpr bool EnumHasAllFlags(Enum Flags, Enum Contains)
{
	return ((std::underlying_type_t<Enum>)Flags & (std::underlying_type_t<Enum>)Contains) == (std::underlying_type_t<Enum>)Contains;
}
template <typename Enum>
void EnumAddFlags(Enum& Flags, Enum Add) { Flags = (Enum)((std::underlying_type_t<Enum>)Flags | (std::underlying_type_t<Enum>)Add); }
template <typename Enum>
void EnumRemoveFlags(Enum& Flags, Enum Remove) { Flags = (Enum)((std::underlying_type_t<Enum>)Flags & ~(std::underlying_type_t<Enum>)Remove); }
