// TWeakObjectPtr<T>: a typed FWeakObjectPtr.
#pragma once

#include <type_traits>
#include "UObject/WeakObjectPtr.h"
#include "UObject/ObjectPtr.h"

template <typename T, typename TWeakObjectPtrBase = FWeakObjectPtr>
class TWeakObjectPtr
{
public:
	using ElementType = T;

	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object) : Weak((const UObject*)Object) {}
	TWeakObjectPtr(const TObjectPtr<T>& Object) : Weak((const UObject*)Object.Get()) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeakPtr()) {}
	TWeakObjectPtr& operator=(const T* Object) { Weak = (const UObject*)Object; return *this; }
	TWeakObjectPtr& operator=(const TObjectPtr<T>& Object) { Weak = (const UObject*)Object.Get(); return *this; }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr& operator=(const TWeakObjectPtr<U>& Other) { Weak = Other.GetWeakPtr(); return *this; }

	T* Get(bool bEvenIfPendingKill = false) const { return (T*)Weak.Get(bEvenIfPendingKill); }
	T* GetEvenIfUnreachable() const { return Get(true); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	bool IsValid(bool bEvenIfPendingKill = false, bool bThreadsafeTest = false) const { return Weak.IsValid(bEvenIfPendingKill); }
	bool IsStale(bool bIncludingIfPendingKill = true, bool bThreadsafeTest = false) const { return Weak.IsStale(bIncludingIfPendingKill); }
	bool IsExplicitlyNull() const { return Weak.IsExplicitlyNull(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }
	const FWeakObjectPtr& GetWeakPtr() const { return Weak; }

	template <typename U> bool operator==(const TWeakObjectPtr<U>& Other) const { return Weak == Other.GetWeakPtr(); }
	template <typename U> bool operator!=(const TWeakObjectPtr<U>& Other) const { return Weak != Other.GetWeakPtr(); }
	bool operator==(const T* Other) const { return Get(true) == Other; }
	bool operator!=(const T* Other) const { return Get(true) != Other; }
	bool operator==(std::nullptr_t) const { return !IsValid(); }
	bool operator!=(std::nullptr_t) const { return IsValid(); }
	friend uint32 GetTypeHash(const TWeakObjectPtr& P) { return GetTypeHash(P.Weak); }

private:
	FWeakObjectPtr Weak;
};

template <typename T> TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object) { return TWeakObjectPtr<T>(Object); }
