#pragma once

#include <memory>
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

template <typename T, typename Deleter = std::default_delete<T>>
class TUniquePtr : public std::unique_ptr<T, Deleter>
{
	using Super = std::unique_ptr<T, Deleter>;
public:
	using Super::Super;
	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}
	template <typename U, typename E>
	TUniquePtr(TUniquePtr<U, E>&& Other) : Super(std::move(static_cast<std::unique_ptr<U, E>&>(Other))) {}
	bool IsValid() const { return this->get() != nullptr; }
	T* Get() const { return this->get(); }
	T* Release() { return this->release(); }
	void Reset(T* Raw = nullptr) { this->reset(Raw); }
	T& operator*() const { check(this->get()); return *this->get(); }
	T* operator->() const { check(this->get()); return this->get(); }
};

template <typename T, typename... Args>
TUniquePtr<T> MakeUnique(Args&&... InArgs) { return TUniquePtr<T>(new T(Forward<Args>(InArgs)...)); }
