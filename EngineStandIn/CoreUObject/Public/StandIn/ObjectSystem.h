// Test and host seams of the object system (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"

class UObject;
class UPackage;

namespace UE::StandIn
{
	/** Reads the reflection catalogue (once) and makes the native types; later calls do nothing. A catalogue entry
	 *  that names an unknown super or type stops with a fatal error naming the entry. */
	COREUOBJECT_API void InitializeObjectSystem();
	COREUOBJECT_API bool IsObjectSystemInitialized();
	/** Folder of the engine catalogue (default: the stand-in's CoreUObject/Catalogue). Before InitializeObjectSystem. */
	COREUOBJECT_API void SetCatalogueDir(const FString& Dir);
	COREUOBJECT_API FString GetCatalogueDir();
	/** Adds the types of one catalogue document (fixtures). False, with the reason, when an entry is invalid;
	 *  types made before the failing entry stay. */
	COREUOBJECT_API bool LoadCatalogueText(const FString& JsonText, FString* OutError = nullptr);
	COREUOBJECT_API bool LoadCatalogueFile(const FString& Filename, FString* OutError = nullptr);

	/** Path names of the native class and struct registrations of every library loaded so far, made into types
	 *  or not (a fresh process checks that loading a module made them). */
	COREUOBJECT_API TArray<FString> GetNativeTypeRegistrationPaths();

	/** Package files loaded from disk since start or the last reset: tests assert "found without loading". */
	COREUOBJECT_API int32 GetPackageLoadCount();
	COREUOBJECT_API void ResetPackageLoadCount();
	/** Successful saves of a package (by name) since start. */
	COREUOBJECT_API int32 GetPackageSaveCount(FName PackageName);
	/** Makes every SavePackage fail (fault injection). */
	COREUOBJECT_API void SetSavePackageFailure(bool bFail);

	/** Hides a type or object from every find function (e.g. an enum, to test "not available" fallbacks);
	 *  Restore brings it back. */
	COREUOBJECT_API void HideObjectForTest(UObject* Object);
	COREUOBJECT_API void RestoreObjectForTest(UObject* Object);

	/** Classes moved into the transient package and default objects marked as garbage since the last
	 *  CollectGarbage: what a collection may free. */
	COREUOBJECT_API int32 GetRetirementsSinceCollection();

	/** Test isolation: marks every object outside "/Script/" packages as garbage (packages included), forgets
	 *  default objects of non-native classes and restarts the name counters. Types stay, and so do rooted
	 *  objects (AddToRoot) with everything inside them (e.g. GEditor). */
	COREUOBJECT_API void ResetObjectsForTest();
}
