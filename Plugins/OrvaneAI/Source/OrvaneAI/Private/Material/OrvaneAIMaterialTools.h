// Material lookups and the Material Editor edit target shared by the material tools (read, compile, create and
// edit expressions, instances and their parameters, material settings).
//
// The finders accept an object path, a package path or a bare asset name; a bare name resolves only when exactly
// one asset of the class bears it. They keep no state, log nothing and answer a miss with null: every caller
// words its own error. Game thread only (they may load packages).
#pragma once

#include "CoreMinimal.h"

class IMaterialEditor;
class UClass;
class UMaterial;
class UMaterialFunction;
class UMaterialInterface;

namespace OrvaneAIUtils
{
	/** A material or material instance, or null. */
	UMaterialInterface* FindMaterialInterface(const FString& Path);
	/** A base material, or null. */
	UMaterial* FindMaterial(const FString& Path);
	/** A material function, or null. */
	UMaterialFunction* FindMaterialFunction(const FString& Path);
	/**
	 * A concrete expression class from a friendly name ("Multiply", "Texture Sample", "MaterialExpressionConstant3Vector"):
	 * an exact key beats one prefix match, which beats one substring match. On failure the prefix (else substring)
	 * candidates are appended to OutSuggestions (may be null) by their class names without "MaterialExpression".
	 */
	UClass* ResolveMaterialExpressionClass(const FString& Name, TArray<FString>* OutSuggestions);
}

/**
 * What a material tool reads and changes: the working copy of a Material Editor open on the material (OutEditor
 * set), else the material itself (OutEditor null). Looked up again on every call; never copies back to the asset.
 */
UMaterial* ResolveMaterialEditTarget(UMaterial* Material, IMaterialEditor*& OutEditor);

/** Rebuilds the working copy's graph and refreshes the open editor after a tool changed it; null arguments do nothing. */
void SyncOpenMaterialEditor(IMaterialEditor* Editor, UMaterial* Material);
