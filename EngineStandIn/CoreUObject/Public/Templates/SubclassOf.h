// TSubclassOf<T>: a class pointer restricted to T or its subclasses (Get() is null for any other class).
#pragma once

#include "UObject/Class.h"

template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(std::nullptr_t) {}
	TSubclassOf(UClass* From) : Class(From) {}
	TSubclassOf(const TObjectPtr<UClass>& From) : Class(From.Get()) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSubclassOf(const TSubclassOf<U>& From) : Class(*From) {}
	TSubclassOf& operator=(UClass* From) { Class = From; return *this; }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSubclassOf& operator=(const TSubclassOf<U>& From) { Class = *From; return *this; }

	UClass* Get() const { return Class && Class->IsChildOf(T::StaticClass()) ? Class : nullptr; }
	UClass* operator*() const { return Get(); }
	UClass* operator->() const { return Get(); }
	operator UClass*() const { return Get(); }
	T* GetDefaultObject() const { UClass* C = Get(); return C ? (T*)C->GetDefaultObject() : nullptr; }
	friend uint32 GetTypeHash(const TSubclassOf& S) { return GetTypeHash((const void*)S.Class); }

private:
	UClass* Class = nullptr;
};
