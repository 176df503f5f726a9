// FSoftObjectPath: the path of an object that may not be loaded: top-level asset path plus a sub-object path
// ("/Game/A.A:Sub" = asset "/Game/A.A", sub path "Sub"). SetPath also reads the export-text form
// (Class'/Game/A.A') and a bare package path ("/Game/A" stays a package-only path).
#pragma once

#include "UObject/TopLevelAssetPath.h"

class UClass;

struct COREUOBJECT_API FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const FString& Path) { SetPath(Path); }
	explicit FSoftObjectPath(const TCHAR* Path) { SetPath(FString(Path)); }
	FSoftObjectPath(FTopLevelAssetPath InAssetPath, const FString& InSubPath = FString()) : AssetPath(InAssetPath), SubPathString(InSubPath) {}
	FSoftObjectPath(const UObject* Object) { SetPath(Object); }
	FSoftObjectPath(std::nullptr_t) {}

	void SetPath(const FString& Path);
	void SetPath(const UObject* Object);
	void SetPath(FTopLevelAssetPath InAssetPath, const FString& InSubPath = FString()) { AssetPath = InAssetPath; SubPathString = InSubPath; }

	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	const FTopLevelAssetPath& GetAssetPath() const { return AssetPath; }
	FString GetAssetPathString() const { return AssetPath.ToString(); }
	FName GetLongPackageFName() const { return AssetPath.GetPackageName(); }
	FString GetLongPackageName() const { return AssetPath.GetPackageName().ToString(); }
	FName GetAssetFName() const { return AssetPath.GetAssetName(); }
	FString GetAssetName() const { return AssetPath.GetAssetName().ToString(); }
	const FString& GetSubPathString() const { return SubPathString; }
	bool IsValid() const { return AssetPath.IsValid(); }
	bool IsNull() const { return !AssetPath.IsValid(); }
	bool IsAsset() const { return AssetPath.IsValid() && SubPathString.IsEmpty(); }
	bool IsSubobject() const { return AssetPath.IsValid() && !SubPathString.IsEmpty(); }
	void Reset() { AssetPath.Reset(); SubPathString.Reset(); }

	/** The object if it is in memory (never loads). */
	UObject* ResolveObject() const;
	/** The object, loading its package when needed. */
	UObject* TryLoad() const;

	bool operator==(const FSoftObjectPath& Other) const { return AssetPath == Other.AssetPath && SubPathString.Equals(Other.SubPathString, ESearchCase::IgnoreCase); }
	bool operator!=(const FSoftObjectPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FSoftObjectPath& P) { return GetTypeHash(P.AssetPath) * 31u + GetTypeHash(P.SubPathString); }

	static FSoftObjectPath GetOrCreateIDForObject(const UObject* Object) { return FSoftObjectPath(Object); }

private:
	FTopLevelAssetPath AssetPath;
	FString SubPathString;
};

struct COREUOBJECT_API FSoftClassPath : public FSoftObjectPath
{
	FSoftClassPath() = default;
	FSoftClassPath(const FString& Path) : FSoftObjectPath(Path) {}
	FSoftClassPath(const TCHAR* Path) : FSoftObjectPath(Path) {}
	FSoftClassPath(const UClass* Class);
	UClass* ResolveClass() const;
	template <class T> UClass* TryLoadClass() const;
};

inline FString LexToString(const FSoftObjectPath& Path) { return Path.ToString(); }
