#pragma once

#include <optional>
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

struct FNullOpt { explicit constexpr FNullOpt(int) {} };
inline constexpr FNullOpt NullOpt{ 0 };

template <typename T>
class TOptional
{
public:
	TOptional() = default;
	TOptional(FNullOpt) {}
	TOptional(const T& Value) : Value(Value) {}
	TOptional(T&& Value) : Value(MoveTemp(Value)) {}
	template <typename... Args>
	explicit TOptional(EInPlace, Args&&... InArgs) : Value(std::in_place, Forward<Args>(InArgs)...) {}

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }
	T& GetValue() { check(IsSet()); return *Value; }
	const T& GetValue() const { check(IsSet()); return *Value; }
	T& operator*() { return GetValue(); }
	const T& operator*() const { return GetValue(); }
	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }
	T Get(const T& Default) const { return IsSet() ? *Value : Default; }
	T* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const T* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }
	void Reset() { Value.reset(); }
	template <typename... Args>
	T& Emplace(Args&&... InArgs) { return Value.emplace(Forward<Args>(InArgs)...); }
	bool operator==(const TOptional& Other) const { return Value == Other.Value; }
	bool operator!=(const TOptional& Other) const { return Value != Other.Value; }
private:
	std::optional<T> Value;
};
