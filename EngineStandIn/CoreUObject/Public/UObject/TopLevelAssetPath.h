// FTopLevelAssetPath: a package name and the name of an object directly inside it ("/Script/Engine.Actor").
// TrySetPath needs a package path starting with '/', exactly one '.', and no ':'; anything else leaves the
// path null and returns false.
#pragma once

#include "UObject/ObjectMacros.h"

class UObject;

struct COREUOBJECT_API FTopLevelAssetPath
{
	FTopLevelAssetPath() = default;
	FTopLevelAssetPath(FName InPackageName, FName InAssetName) : PackageName(InPackageName), AssetName(InAssetName) {}
	explicit FTopLevelAssetPath(const FString& Path) { TrySetPath(Path); }
	explicit FTopLevelAssetPath(const TCHAR* Path) { TrySetPath(FString(Path)); }
	explicit FTopLevelAssetPath(const UObject* InObject);

	bool TrySetPath(const FString& Path);
	bool TrySetPath(const TCHAR* Path) { return TrySetPath(FString(Path)); }
	bool TrySetPath(const UObject* InObject);

	FName GetPackageName() const { return PackageName; }
	FName GetAssetName() const { return AssetName; }
	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	void AppendString(FString& Out) const { Out += ToString(); }
	bool IsValid() const { return !PackageName.IsNone(); }
	bool IsNull() const { return PackageName.IsNone(); }
	void Reset() { PackageName = NAME_None; AssetName = NAME_None; }
	int32 Compare(const FTopLevelAssetPath& Other) const;

	bool operator==(const FTopLevelAssetPath& Other) const { return PackageName == Other.PackageName && AssetName == Other.AssetName; }
	bool operator!=(const FTopLevelAssetPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FTopLevelAssetPath& P) { return GetTypeHash(P.PackageName) * 31u + GetTypeHash(P.AssetName); }

private:
	FName PackageName;
	FName AssetName;
};

inline FString LexToString(const FTopLevelAssetPath& Path) { return Path.ToString(); }

template <class T>
inline T* FindObject(FTopLevelAssetPath InPath, bool ExactClass)
{
	return (T*)StaticFindObject(T::StaticClass(), InPath, ExactClass);
}
