// FFieldPath / TFieldPath<T>: a reference to a property by path ("/Script/Engine.Actor:RootComponent").
#pragma once

#include "UObject/Field.h"

struct COREUOBJECT_API FFieldPath
{
	FFieldPath() = default;
	FFieldPath(FField* InField) { operator=(InField); }
	FFieldPath& operator=(FField* InField);

	/** The field, resolving the path when needed (null when it does not resolve). */
	FField* GetTyped(FFieldClass* ExpectedType) const;
	FField* Get() const { return GetTyped(nullptr); }
	bool IsPathToFieldEmpty() const { return Path.IsEmpty(); }
	void Reset() { Path.Reset(); Resolved = nullptr; }
	FString ToString() const { return Path; }
	/** Sets the path from text; resolution happens on the next Get. */
	void Generate(const TCHAR* InFieldPathString) { Path = InFieldPathString; Resolved = nullptr; }

	bool operator==(const FFieldPath& Other) const { return Path.Equals(Other.Path, ESearchCase::IgnoreCase); }
	bool operator!=(const FFieldPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FFieldPath& P) { return GetTypeHash(P.Path); }

protected:
	FString Path;
	mutable FField* Resolved = nullptr;
};

template <class PropertyType>
struct TFieldPath : public FFieldPath
{
	TFieldPath() = default;
	TFieldPath(PropertyType* InField) : FFieldPath(InField) {}
	PropertyType* Get() const { return (PropertyType*)GetTyped(PropertyType::StaticClass()); }
	PropertyType* operator->() const { return Get(); }
	explicit operator bool() const { return Get() != nullptr; }
};
