// TObjectPtr<T>: an object pointer member; holds a plain pointer (same layout as T*).
#pragma once

#include <type_traits>
#include "CoreMinimal.h"

template <typename T>
class TObjectPtr
{
public:
	using ElementType = T;

	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InPtr) : Ptr(InPtr) {}
	TObjectPtr(const TObjectPtr&) = default;
	TObjectPtr& operator=(const TObjectPtr&) = default;
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& Other) : Ptr(Other.Get()) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr& operator=(const TObjectPtr<U>& Other) { Ptr = Other.Get(); return *this; }
	TObjectPtr& operator=(T* InPtr) { Ptr = InPtr; return *this; }
	TObjectPtr& operator=(std::nullptr_t) { Ptr = nullptr; return *this; }

	T* Get() const { return Ptr; }
	operator T*() const { return Ptr; }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<T*, U*> && !std::is_same_v<U, T>>>
	explicit operator U*() const { return Ptr; }
	T* operator->() const { return Ptr; }
	T& operator*() const { return *Ptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	bool operator!() const { return Ptr == nullptr; }
	bool IsNull() const { return Ptr == nullptr; }
	bool IsResolved() const { return true; }

	bool operator==(std::nullptr_t) const { return Ptr == nullptr; }
	bool operator!=(std::nullptr_t) const { return Ptr != nullptr; }
	template <typename U> bool operator==(const TObjectPtr<U>& Other) const { return (const void*)Ptr == (const void*)Other.Get(); }
	template <typename U> bool operator!=(const TObjectPtr<U>& Other) const { return (const void*)Ptr != (const void*)Other.Get(); }
	template <typename U, typename = std::enable_if_t<!std::is_same_v<U, std::nullptr_t>>>
	bool operator==(U* Other) const { return (const void*)Ptr == (const void*)Other; }
	template <typename U, typename = std::enable_if_t<!std::is_same_v<U, std::nullptr_t>>>
	bool operator!=(U* Other) const { return (const void*)Ptr != (const void*)Other; }

	friend uint32 GetTypeHash(const TObjectPtr& P) { return GetTypeHash((const void*)P.Ptr); }

private:
	T* Ptr = nullptr;
};

template <typename T, typename U>
bool operator==(U* Left, const TObjectPtr<T>& Right) { return Right == Left; }
template <typename T, typename U>
bool operator!=(U* Left, const TObjectPtr<T>& Right) { return Right != Left; }

template <typename T> T* ToRawPtr(const TObjectPtr<T>& Ptr) { return Ptr.Get(); }
template <typename T> T* ToRawPtr(T* Ptr) { return Ptr; }
template <typename T> TArray<T*>& ToRawPtrTArrayUnsafe(TArray<TObjectPtr<T>>& Array) { return reinterpret_cast<TArray<T*>&>(Array); }
template <typename T> const TArray<T*>& ToRawPtrTArrayUnsafe(const TArray<TObjectPtr<T>>& Array) { return reinterpret_cast<const TArray<T*>&>(Array); }
template <typename T> TObjectPtr<T> MakeObjectPtrUnsafe(T* Ptr) { return TObjectPtr<T>(Ptr); }
