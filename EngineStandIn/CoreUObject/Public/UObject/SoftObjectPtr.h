// Soft object pointers: a path plus a cached weak pointer. Get() resolves from memory only;
// LoadSynchronous() loads the package when needed.
#pragma once

#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "UObject/Class.h"

struct COREUOBJECT_API FSoftObjectPtr
{
	FSoftObjectPtr() = default;
	FSoftObjectPtr(std::nullptr_t) {}
	FSoftObjectPtr(const FSoftObjectPath& Path) : ObjectID(Path) {}
	FSoftObjectPtr(const UObject* Object) { operator=(Object); }
	FSoftObjectPtr& operator=(const UObject* Object);
	FSoftObjectPtr& operator=(const FSoftObjectPath& Path) { ObjectID = Path; WeakPtr.Reset(); return *this; }

	UObject* Get() const;
	UObject* LoadSynchronous() const;
	const FSoftObjectPath& ToSoftObjectPath() const { return ObjectID; }
	const FSoftObjectPath& GetUniqueID() const { return ObjectID; }
	FString ToString() const { return ObjectID.ToString(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsNull() const { return ObjectID.IsNull(); }
	bool IsPending() const { return !IsNull() && Get() == nullptr; }
	bool IsStale() const { return false; }
	void Reset() { ObjectID.Reset(); WeakPtr.Reset(); }

	bool operator==(const FSoftObjectPtr& Other) const { return ObjectID == Other.ObjectID; }
	bool operator!=(const FSoftObjectPtr& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FSoftObjectPtr& P) { return GetTypeHash(P.ObjectID); }

private:
	FSoftObjectPath ObjectID;
	mutable FWeakObjectPtr WeakPtr;
};

template <typename T>
class TSoftObjectPtr
{
public:
	using ElementType = T;

	TSoftObjectPtr() = default;
	TSoftObjectPtr(std::nullptr_t) {}
	TSoftObjectPtr(const FSoftObjectPath& Path) : SoftObjectPtr(Path) {}
	TSoftObjectPtr(const T* Object) : SoftObjectPtr((const UObject*)Object) {}
	TSoftObjectPtr(const TObjectPtr<T>& Object) : SoftObjectPtr((const UObject*)Object.Get()) {}
	TSoftObjectPtr& operator=(const T* Object) { SoftObjectPtr = (const UObject*)Object; return *this; }
	TSoftObjectPtr& operator=(const FSoftObjectPath& Path) { SoftObjectPtr = Path; return *this; }

	T* Get() const { return Cast<T>(SoftObjectPtr.Get()); }
	T* operator->() const { return Get(); }
	T* LoadSynchronous() const { return Cast<T>(SoftObjectPtr.LoadSynchronous()); }
	const FSoftObjectPath& ToSoftObjectPath() const { return SoftObjectPtr.ToSoftObjectPath(); }
	FString ToString() const { return SoftObjectPtr.ToString(); }
	FString GetLongPackageName() const { return ToSoftObjectPath().GetLongPackageName(); }
	FString GetAssetName() const { return ToSoftObjectPath().GetAssetName(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsNull() const { return SoftObjectPtr.IsNull(); }
	bool IsPending() const { return SoftObjectPtr.IsPending(); }
	void Reset() { SoftObjectPtr.Reset(); }
	explicit operator bool() const { return IsValid(); }
	bool operator==(const TSoftObjectPtr& Other) const { return SoftObjectPtr == Other.SoftObjectPtr; }
	bool operator!=(const TSoftObjectPtr& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const TSoftObjectPtr& P) { return GetTypeHash(P.SoftObjectPtr); }

private:
	FSoftObjectPtr SoftObjectPtr;
};

template <typename T = UObject>
class TSoftClassPtr
{
public:
	TSoftClassPtr() = default;
	TSoftClassPtr(std::nullptr_t) {}
	TSoftClassPtr(const FSoftObjectPath& Path) : SoftObjectPtr(Path) {}
	TSoftClassPtr(const UClass* Class) : SoftObjectPtr((const UObject*)Class) {}
	TSoftClassPtr& operator=(const UClass* Class) { SoftObjectPtr = (const UObject*)Class; return *this; }

	UClass* Get() const { UClass* C = Cast<UClass>(SoftObjectPtr.Get()); return C && C->IsChildOf(T::StaticClass()) ? C : nullptr; }
	UClass* LoadSynchronous() const { UClass* C = Cast<UClass>(SoftObjectPtr.LoadSynchronous()); return C && C->IsChildOf(T::StaticClass()) ? C : nullptr; }
	const FSoftObjectPath& ToSoftObjectPath() const { return SoftObjectPtr.ToSoftObjectPath(); }
	FString ToString() const { return SoftObjectPtr.ToString(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsNull() const { return SoftObjectPtr.IsNull(); }
	bool IsPending() const { return SoftObjectPtr.IsPending(); }
	void Reset() { SoftObjectPtr.Reset(); }
	bool operator==(const TSoftClassPtr& Other) const { return SoftObjectPtr == Other.SoftObjectPtr; }
	friend uint32 GetTypeHash(const TSoftClassPtr& P) { return GetTypeHash(P.SoftObjectPtr); }

private:
	FSoftObjectPtr SoftObjectPtr;
};

template <class T>
UClass* FSoftClassPath::TryLoadClass() const
{
	UClass* Class = Cast<UClass>(TryLoad());
	return Class && Class->IsChildOf(T::StaticClass()) ? Class : nullptr;
}
