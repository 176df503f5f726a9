// Shared, weak and unique-style reference-counted pointers, thread-safe, over std::shared_ptr.
// Dereferencing a null pointer checks.
#pragma once

#include <memory>
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"
#include "Templates/TypeHash.h"

enum class ESPMode : uint8 { NotThreadSafe = 0, ThreadSafe = 1, Fast = 1 };

template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TSharedRef;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TSharedPtr;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TWeakPtr;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe> class TSharedFromThis;

namespace UE::Core::Private
{
	template <typename T> const std::shared_ptr<T>& GetStd(const TSharedPtr<T>& P);
	template <typename T> const std::shared_ptr<T>& GetStd(const TSharedRef<T>& P);
}

template <typename T, ESPMode Mode>
class TSharedPtr
{
public:
	typedef T ElementType;
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	explicit TSharedPtr(U* Raw) : Ptr(Raw) {}
	template <typename U, typename D>
	TSharedPtr(U* Raw, D Deleter) : Ptr(Raw, Deleter) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedPtr<U, Mode>& Other) : Ptr(UE::Core::Private::GetStd(Other)) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(TSharedPtr<U, Mode>&& Other) : Ptr(std::move(const_cast<std::shared_ptr<U>&>(UE::Core::Private::GetStd(Other)))) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedRef<U, Mode>& Other) : Ptr(UE::Core::Private::GetStd(Other)) {}
	explicit TSharedPtr(std::shared_ptr<T> InPtr) : Ptr(std::move(InPtr)) {}

	T* Get() const { return Ptr.get(); }
	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	T& operator*() const { check(Ptr); return *Ptr; }
	T* operator->() const { check(Ptr); return Ptr.get(); }
	void Reset() { Ptr.reset(); }
	int32 GetSharedReferenceCount() const { return (int32)Ptr.use_count(); }
	bool IsUnique() const { return Ptr.use_count() == 1; }
	TSharedRef<T, Mode> ToSharedRef() const& { check(Ptr); return TSharedRef<T, Mode>(Ptr); }
	TSharedRef<T, Mode> ToSharedRef() && { check(Ptr); return TSharedRef<T, Mode>(std::move(Ptr)); }

	template <typename U> bool operator==(const TSharedPtr<U, Mode>& O) const { return Get() == O.Get(); }
	template <typename U> bool operator!=(const TSharedPtr<U, Mode>& O) const { return Get() != O.Get(); }
	template <typename U> bool operator==(const TSharedRef<U, Mode>& O) const { return Get() == &O.Get(); }
	bool operator==(std::nullptr_t) const { return !Ptr; }
	bool operator!=(std::nullptr_t) const { return !!Ptr; }

	const std::shared_ptr<T>& StdPtr() const { return Ptr; }
private:
	std::shared_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
class TSharedRef
{
public:
	typedef T ElementType;
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	explicit TSharedRef(U* Raw) : Ptr(Raw) { check(Raw); }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedRef(const TSharedRef<U, Mode>& Other) : Ptr(UE::Core::Private::GetStd(Other)) {}
	explicit TSharedRef(std::shared_ptr<T> InPtr) : Ptr(std::move(InPtr)) { check(Ptr); }

	T& Get() const { return *Ptr; }
	T& operator*() const { return *Ptr; }
	T* operator->() const { return Ptr.get(); }
	bool IsValid() const { return true; }
	int32 GetSharedReferenceCount() const { return (int32)Ptr.use_count(); }
	bool IsUnique() const { return Ptr.use_count() == 1; }
	TSharedPtr<T, Mode> ToSharedPtr() const { return TSharedPtr<T, Mode>(Ptr); }

	template <typename U> bool operator==(const TSharedRef<U, Mode>& O) const { return Ptr.get() == &O.Get(); }
	template <typename U> bool operator!=(const TSharedRef<U, Mode>& O) const { return Ptr.get() != &O.Get(); }
	template <typename U> bool operator==(const TSharedPtr<U, Mode>& O) const { return Ptr.get() == O.Get(); }

	const std::shared_ptr<T>& StdPtr() const { return Ptr; }
private:
	std::shared_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedPtr<U, Mode>& P) : Ptr(UE::Core::Private::GetStd(P)) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedRef<U, Mode>& P) : Ptr(UE::Core::Private::GetStd(P)) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TWeakPtr<U, Mode>& P) : Ptr(P.StdPtr()) {}
	explicit TWeakPtr(std::weak_ptr<T> InPtr) : Ptr(std::move(InPtr)) {}

	TSharedPtr<T, Mode> Pin() const { return TSharedPtr<T, Mode>(Ptr.lock()); }
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }
	bool HasSameObject(const void* Other) const { return Pin().Get() == Other; }
	template <typename U> bool operator==(const TWeakPtr<U, Mode>& O) const { return !Ptr.owner_before(O.StdPtr()) && !O.StdPtr().owner_before(Ptr); }
	bool operator==(std::nullptr_t) const { return !IsValid(); }

	const std::weak_ptr<T>& StdPtr() const { return Ptr; }
private:
	std::weak_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	TSharedRef<T, Mode> AsShared() { return TSharedRef<T, Mode>(this->shared_from_this()); }
	TSharedRef<const T, Mode> AsShared() const { return TSharedRef<const T, Mode>(this->shared_from_this()); }
	TWeakPtr<T, Mode> AsWeak() { return TWeakPtr<T, Mode>(this->weak_from_this()); }
	bool DoesSharedInstanceExist() const { return !this->weak_from_this().expired(); }
protected:
	template <typename OtherType>
	static TSharedRef<OtherType, Mode> SharedThis(OtherType* This) { return StaticCastSharedRef<OtherType>(This->AsShared()); }
	template <typename OtherType>
	static TSharedRef<const OtherType, Mode> SharedThis(const OtherType* This) { return StaticCastSharedRef<const OtherType>(This->AsShared()); }
};

namespace UE::Core::Private
{
	template <typename T> const std::shared_ptr<T>& GetStd(const TSharedPtr<T>& P) { return P.StdPtr(); }
	template <typename T> const std::shared_ptr<T>& GetStd(const TSharedRef<T>& P) { return P.StdPtr(); }
}

template <typename T, ESPMode Mode = ESPMode::ThreadSafe, typename... ArgTypes>
TSharedRef<T, Mode> MakeShared(ArgTypes&&... Args) { return TSharedRef<T, Mode>(std::make_shared<T>(Forward<ArgTypes>(Args)...)); }

template <typename T>
TSharedRef<T> MakeShareable(T* Raw) { return TSharedRef<T>(Raw); }
template <typename T, typename D>
TSharedPtr<T> MakeShareable(T* Raw, D Deleter) { return TSharedPtr<T>(Raw, Deleter); }

template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& P) { return TSharedPtr<To, Mode>(std::static_pointer_cast<To>(P.StdPtr())); }
template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> StaticCastSharedRef(const TSharedRef<From, Mode>& P) { return TSharedRef<To, Mode>(std::static_pointer_cast<To>(P.StdPtr())); }
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> ConstCastSharedPtr(const TSharedPtr<From, Mode>& P) { return TSharedPtr<To, Mode>(std::const_pointer_cast<To>(P.StdPtr())); }
template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> ConstCastSharedRef(const TSharedRef<From, Mode>& P) { return TSharedRef<To, Mode>(std::const_pointer_cast<To>(P.StdPtr())); }
template <typename To, typename From, ESPMode Mode>
TWeakPtr<To, Mode> StaticCastWeakPtr(const TWeakPtr<From, Mode>& P) { return TWeakPtr<To, Mode>(std::weak_ptr<To>(std::static_pointer_cast<To>(P.StdPtr().lock()))); }

template <typename T, ESPMode Mode> uint32 GetTypeHash(const TSharedPtr<T, Mode>& P) { return GetTypeHash((const void*)P.Get()); }
template <typename T, ESPMode Mode> uint32 GetTypeHash(const TSharedRef<T, Mode>& P) { return GetTypeHash((const void*)&P.Get()); }
template <typename T, ESPMode Mode> uint32 GetTypeHash(const TWeakPtr<T, Mode>& P) { return GetTypeHash((const void*)P.Pin().Get()); }
