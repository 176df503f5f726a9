/*
 * Turns object references into stored forms and back: a registry index, a package-and-asset path,
 * a soft reference that caches what its path found, script delegates and asset records. The path
 * parsers clear the old value before reading the new one, so rejected text leaves a null path
 * rather than a stale one. Soft references look in memory and through redirectors before anything
 * is loaded. Delegates hold their object weakly, so a binding never keeps its target alive and is
 * looked up again at every call.
 */
#include "ObjectRegistry.h"
#include "StandIn/Redirectors.h"
#include "AssetRegistry/AssetData.h"

using namespace UE::CoreUObject::Private;

// ---------------------------------------------------------------------------------------------
// FWeakObjectPtr

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
	if (Object)
	{
		ObjectIndex = Object->GetUniqueID();
		ObjectSerialNumber = ObjectIndex + 1;
	}
	else { Reset(); }
	return *this;
}

UObject* FWeakObjectPtr::Get(bool bEvenIfPendingKill) const
{
	// INDEX_NONE marks a pointer that was never set or was reset; it must be caught before the
	// index reaches the registry.
	if (ObjectIndex == INDEX_NONE) { return nullptr; }
	UObjectBase* Base = FObjectRegistry::Get().At(ObjectIndex);
	// An object marked as garbage still has its registry slot, so it is filtered here unless the
	// caller asks for it.
	if (!Base || (!bEvenIfPendingKill && Base->IsGarbage())) { return nullptr; }
	return static_cast<UObject*>(Base);
}

bool FWeakObjectPtr::IsStale(bool bIncludingIfPendingKill, bool bThreadsafeTest) const
{
	// An unset pointer is null but not stale: stale means that it once named an object which is
	// now gone.
	if (ObjectIndex == INDEX_NONE) { return false; }
	UObjectBase* Base = FObjectRegistry::Get().At(ObjectIndex);
	return !Base || (bIncludingIfPendingKill && Base->IsGarbage());
}

// ---------------------------------------------------------------------------------------------
// FTopLevelAssetPath

FTopLevelAssetPath::FTopLevelAssetPath(const UObject* InObject) { TrySetPath(InObject); }

bool FTopLevelAssetPath::TrySetPath(const FString& Path)
{
	Reset();
	const FString Text = Path.TrimStartAndEnd();
	int32 Dot = INDEX_NONE;
	// Colons are refused because a top-level path has no room for a subobject.
	if (!Text.StartsWith(TEXT("/")) || Text.Contains(TEXT(":")) || !Text.FindChar(TEXT('.'), Dot)) { return false; }
	int32 LastDot = INDEX_NONE;
	Text.FindLastChar(TEXT('.'), LastDot);
	// Exactly one dot is allowed, with text on both sides. "/Game/A.B" has its dot at 7 and length
	// 9, giving package "/Game/A" and asset "B"; "/.B" fails with the dot at 1. The length limit
	// comes before the FName constructions, which cannot take longer text.
	if (Dot != LastDot || Dot <= 1 || Dot == Text.Len() - 1 || Text.Len() >= NAME_SIZE) { return false; }
	PackageName = FName(*Text.Left(Dot));
	AssetName = FName(*Text.Mid(Dot + 1));
	return true;
}

bool FTopLevelAssetPath::TrySetPath(const UObject* InObject)
{
	Reset();
	if (!InObject) { return false; }
	UObject* Outer = InObject->GetOuter();
	// An object without an outer is itself the package, so the asset name stays None. The text
	// overload refuses such a package-only path.
	if (!Outer)
	{
		PackageName = InObject->GetFName();
		return true;
	}
	// An object two or more levels below its package is not top-level; the path stays null.
	if (Outer->GetOuter()) { return false; }
	PackageName = Outer->GetFName();
	AssetName = InObject->GetFName();
	return true;
}

FString FTopLevelAssetPath::ToString() const
{
	if (PackageName.IsNone()) { return FString(); }
	return AssetName.IsNone() ? PackageName.ToString() : PackageName.ToString() + TEXT(".") + AssetName.ToString();
}

int32 FTopLevelAssetPath::Compare(const FTopLevelAssetPath& Other) const
{
	// The package decides the order; asset names are compared just to break a tie.
	const int32 Packages = PackageName.Compare(Other.PackageName);
	return Packages != 0 ? Packages : AssetName.Compare(Other.AssetName);
}

// ---------------------------------------------------------------------------------------------
// FSoftObjectPath

void FSoftObjectPath::SetPath(const FString& Path)
{
	Reset();
	// Export text such as Class'/Game/A.B' is reduced to the bare object path before the parsing
	// starts.
	FString Text = FPackageName::ExportTextPathToObjectPath(Path.TrimStartAndEnd()).TrimQuotes();
	if (Text.IsEmpty() || Text.Equals(TEXT("None"), ESearchCase::IgnoreCase) || !Text.StartsWith(TEXT("/"))) { return; }
	int32 Separator = INDEX_NONE;
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		if (Text[Index] == TEXT('.') || Text[Index] == TEXT(':')) { Separator = Index; break; }
	}
	if (Separator == INDEX_NONE)
	{
		// Without a separator the whole text is a package name, and the path refers to the package
		// itself.
		if (Text.Len() < NAME_SIZE) { AssetPath = FTopLevelAssetPath(FName(*Text), NAME_None); }
		return;
	}
	const FString Package = Text.Left(Separator);
	const FString Rest = Text.Mid(Separator + 1);
	int32 SubStart = INDEX_NONE;
	for (int32 Index = 0; Index < Rest.Len(); ++Index)
	{
		if (Rest[Index] == TEXT('.') || Rest[Index] == TEXT(':')) { SubStart = Index; break; }
	}
	// The whole path may be longer than a name; its package and asset names may not.
	if (Package.Len() >= NAME_SIZE || (SubStart == INDEX_NONE ? Rest.Len() : SubStart) >= NAME_SIZE) { return; }
	// "/Game/A.B:C.D" splits at 7 into "/Game/A" and "B:C.D"; SubStart is then 1, so the asset is
	// "B" and the subpath "C.D". Either separator may end the asset name, so "/Game/A.B.C" is
	// accepted too and ToString writes it back as "/Game/A.B:C".
	AssetPath = FTopLevelAssetPath(FName(*Package), FName(*(SubStart == INDEX_NONE ? Rest : Rest.Left(SubStart))));
	if (SubStart != INDEX_NONE) { SubPathString = Rest.Mid(SubStart + 1); }
}

void FSoftObjectPath::SetPath(const UObject* Object)
{
	Reset();
	if (Object) { SetPath(Object->GetPathName()); }
}

FString FSoftObjectPath::ToString() const
{
	if (AssetPath.IsNull()) { return FString(); }
	return SubPathString.IsEmpty() ? AssetPath.ToString() : AssetPath.ToString() + TEXT(":") + SubPathString;
}

// A soft reference to a moved asset's old path leads on to the asset, as its hard references do.
UObject* FSoftObjectPath::ResolveObject() const
{
	if (IsNull()) { return nullptr; }
	const FString Path = ToString();
	UObject* Found = StaticFindObject(nullptr, nullptr, *Path);
	// The path may name a redirector itself, or something below one. The first case is found and
	// followed; in the second the plain lookup fails and the subpath has to be searched below the
	// redirector's destination.
	return Found ? UE::StandIn::FollowRedirectors(Found) : FindThroughRedirector(Path);
}

UObject* FSoftObjectPath::TryLoad() const
{
	if (IsNull()) { return nullptr; }
	if (UObject* Found = ResolveObject()) { return Found; }
	// The loaded object can again be a redirector, so the result is followed as in ResolveObject.
	return UE::StandIn::FollowRedirectors(StaticLoadObject(UObject::StaticClass(), nullptr, *ToString(), nullptr, LOAD_NoWarn | LOAD_Quiet));
}

FSoftClassPath::FSoftClassPath(const UClass* Class) : FSoftObjectPath((const UObject*)Class) {}
// A path that resolves to something other than a class gives null through the Cast.
UClass* FSoftClassPath::ResolveClass() const { return Cast<UClass>(ResolveObject()); }

// ---------------------------------------------------------------------------------------------
// FSoftObjectPtr

FSoftObjectPtr& FSoftObjectPtr::operator=(const UObject* Object)
{
	// The path is taken at the moment of assignment. A later rename of the object does not change
	// it, which is why Get compares the two.
	ObjectID = FSoftObjectPath(Object);
	WeakPtr = Object;
	return *this;
}

UObject* FSoftObjectPtr::Get() const
{
	if (UObject* Cached = WeakPtr.Get())
	{
		// The cached object is only good while it still sits at the path (renames move it away).
		if (Cached->GetPathName() == ObjectID.ToString()) { return Cached; }
	}
	UObject* Found = ObjectID.ResolveObject();
	// The cache is refreshed even from a const call, and a failed lookup clears it.
	WeakPtr = Found;
	return Found;
}

UObject* FSoftObjectPtr::LoadSynchronous() const
{
	if (UObject* Found = Get()) { return Found; }
	UObject* Loaded = ObjectID.TryLoad();
	WeakPtr = Loaded;
	return Loaded;
}

// ---------------------------------------------------------------------------------------------
// Script delegates

void FScriptDelegate::BindUFunction(UObject* InObject, const FName& InFunctionName)
{
	// Nothing is checked at binding time; whether the function exists is decided in IsBound and
	// ProcessDelegate.
	Object = InObject;
	FunctionName = InFunctionName;
}

bool FScriptDelegate::IsBound() const
{
	UObject* Bound = Object.Get();
	return Bound && !FunctionName.IsNone() && Bound->FindFunction(FunctionName) != nullptr;
}

// The null test stops an unbound delegate from matching a null argument. Objects already marked as
// garbage still match.
bool FScriptDelegate::IsBoundToObject(const void* InUserObject) const { return InUserObject && Object.Get(true) == InUserObject; }

FString FScriptDelegate::ToString() const
{
	UObject* Bound = Object.Get();
	return FString::Printf(TEXT("%s.%s"), Bound ? *Bound->GetPathName() : TEXT("(null)"), *FunctionName.ToString());
}

void FScriptDelegate::ProcessDelegate(void* Parameters) const
{
	UObject* Bound = Object.Get();
	// A target that has gone, or lacks the function, makes the call a silent no-op.
	if (!Bound) { return; }
	if (UFunction* Function = Bound->FindFunction(FunctionName)) { Bound->ProcessEvent(Function, Parameters); }
}

bool FMulticastScriptDelegate::Contains(const UObject* InObject, FName InFunctionName) const
{
	return InvocationList.ContainsByPredicate([&](const FScriptDelegate& D) { return D.GetUObjectEvenIfUnreachable() == InObject && D.GetFunctionName() == InFunctionName; });
}

void FMulticastScriptDelegate::Remove(const UObject* InObject, FName InFunctionName)
{
	// The same match as in Contains, and it takes out duplicates of the binding too.
	InvocationList.RemoveAll([&](const FScriptDelegate& D) { return D.GetUObjectEvenIfUnreachable() == InObject && D.GetFunctionName() == InFunctionName; });
}

void FMulticastScriptDelegate::RemoveAll(const UObject* Object)
{
	InvocationList.RemoveAll([&](const FScriptDelegate& D) { return D.GetUObjectEvenIfUnreachable() == Object; });
}

FString FMulticastScriptDelegate::ToString() const
{
	return FString::JoinBy(InvocationList, TEXT(", "), [](const FScriptDelegate& D) { return D.ToString(); });
}

void FMulticastScriptDelegate::ProcessMulticastDelegate(void* Parameters) const
{
	// Handlers may bind or unbind while the broadcast runs. Iterating a copy keeps the loop valid:
	// a binding added now waits for the next broadcast, and one removed now is still called in
	// this one.
	const TArray<FScriptDelegate> Snapshot = InvocationList;
	for (const FScriptDelegate& Delegate : Snapshot) { Delegate.ProcessDelegate(Parameters); }
}

TArray<UObject*> FMulticastScriptDelegate::GetAllObjects() const
{
	TArray<UObject*> Objects;
	// An object bound through several functions is listed once, at its first position.
	for (const FScriptDelegate& Delegate : InvocationList) { if (UObject* Bound = Delegate.GetUObject()) { Objects.AddUnique(Bound); } }
	return Objects;
}

// ---------------------------------------------------------------------------------------------
// FAssetData

FAssetData::FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPath, FAssetDataTagMap InTags, uint32 InPackageFlags)
	: PackageName(InPackageName), PackagePath(InPackagePath), AssetName(InAssetName), AssetClassPath(InAssetClassPath), PackageFlags(InPackageFlags)
	, TagsAndValues(MoveTemp(InTags))
{
}

FAssetData::FAssetData(const UObject* InAsset, bool bAllowBlueprintClass)
{
	if (!InAsset) { return; }
	const UPackage* Package = InAsset->GetOutermost();
	PackageName = Package->GetFName();
	PackagePath = FName(*FPackageName::GetLongPackagePath(Package->GetName()));
	// The package is the outermost one and the name is the object's own, so the path built from
	// them fits an asset directly inside its package.
	AssetName = InAsset->GetFName();
	AssetClassPath = FTopLevelAssetPath(InAsset->GetClass());
	PackageFlags = Package->GetPackageFlags();
	TArray<UObject::FAssetRegistryTag> Tags;
	InAsset->GetAssetRegistryTags(Tags);
	for (const UObject::FAssetRegistryTag& Tag : Tags) { TagsAndValues.Add(Tag.Name, Tag.Value); }
}

FString FAssetData::GetObjectPathString() const
{
	return IsValid() ? PackageName.ToString() + TEXT(".") + AssetName.ToString() : FString();
}

FString FAssetData::GetFullName() const
{
	return IsValid() ? AssetClassPath.GetAssetName().ToString() + TEXT(" ") + GetObjectPathString() : FString(TEXT("None"));
}

FString FAssetData::GetExportTextName() const
{
	// This form carries the full class path, as in /Script/Engine.Texture2D'/Game/A.B', where
	// GetFullName gives just the class's short name.
	return IsValid() ? AssetClassPath.ToString() + TEXT("'") + GetObjectPathString() + TEXT("'") : FString(TEXT("None"));
}

UClass* FAssetData::GetClass() const
{
	// This searches memory and loads nothing, so an asset whose class is not loaded yields null,
	// and IsInstanceOf then answers false.
	return AssetClassPath.IsValid() ? Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *AssetClassPath.ToString())) : nullptr;
}

UObject* FAssetData::GetAsset() const
{
	if (!IsValid()) { return nullptr; }
	if (UObject* Loaded = FastGetAsset(false)) { return Loaded; }
	return StaticLoadObject(UObject::StaticClass(), nullptr, *GetObjectPathString(), nullptr, LOAD_NoWarn);
}

UObject* FAssetData::FastGetAsset(bool bLoad) const
{
	if (!IsValid()) { return nullptr; }
	UObject* Found = StaticFindObject(nullptr, nullptr, *GetObjectPathString());
	// GetAsset calls back with bLoad false, so the two methods cannot recurse endlessly.
	if (!Found && bLoad) { return GetAsset(); }
	return Found;
}

bool FAssetData::IsAssetLoaded() const { return FastGetAsset(false) != nullptr; }

bool FAssetData::IsInstanceOf(const UClass* BaseClass) const
{
	UClass* Class = GetClass();
	return Class && BaseClass && Class->IsChildOf(BaseClass);
}

bool FAssetData::GetTagValue(FName Tag, FString& OutValue) const
{
	const FAssetDataTagMapSharedView::FFindTagResult Result = TagsAndValues.FindTag(Tag);
	// OutValue is left untouched when the tag is missing.
	if (!Result.IsSet()) { return false; }
	OutValue = Result.GetValue();
	return true;
}
