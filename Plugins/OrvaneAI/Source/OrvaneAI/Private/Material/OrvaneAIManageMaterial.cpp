// manage_material: a base material's settings (blend mode, shading model, domain, two-sided) in one undo step,
// then a recompile; each setting is applied or rejected on its own.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "Materials/Material.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "ScopedTransaction.h"

using namespace MaterialToolHelpers;

namespace
{
	// ------------------------------------------------------------------------------------------------------
	// Material settings

	/**
	 * An enumeration value by its name, with or without the prefix. Values at or past Limit (the enumeration's
	 * count entries such as BLEND_MAX) are not settings and count as unknown.
	 */
	bool LookUpSettingValue(const UEnum* Enum, const FString& Text, const TCHAR* Prefix, int64 Limit, int64& OutValue)
	{
		// OutValue is written only on success, so a rejected name leaves the caller's variable as
		// it was. The count entry's own value equals Limit, which is why the test is >= and not >.
		const int64 Value = OrvaneAIRequestValues::FindEnumValue(Enum, Text, Prefix);
		if (Value == INDEX_NONE || Value < 0 || Value >= Limit) { return false; }
		OutValue = Value;
		return true;
	}

	// Applied entries use the key "value" and rejected ones "error"; otherwise both lists have the
	// same shape, an object with "field" and that key.
	void AddSettingEntry(TArray<TSharedPtr<FJsonValue>>& Entries, const TCHAR* Field, const TCHAR* Key, const FString& Text)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("field"), Field);
		Entry->SetStringField(Key, Text);
		Entries.Add(MakeShared<FJsonValueObject>(Entry));
	}
}

// ----------------------------------------------------------------------------------------------------------
// manage_material

bool FOrvaneAIModule::HandleManageMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	// The validity test must come first because ReadRequiredText dereferences Body. Whichever
	// helper fails has already sent the error, so this only returns true (request handled) and
	// must not answer again.
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)) { return true; }
	UMaterial* Material = FindBaseMaterialOrAnswer(MaterialText, TEXT("Base material not found (instances inherit settings): %s"), OnComplete);
	if (!Material) { return true; }

	IMaterialEditor* Editor = nullptr;
	// Target is the open editor's working copy or Material itself. Every setting below must go to
	// Target: with an editor open, writing to Material would bypass what the user sees and edits.
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	// Opened only after the lookups succeed, so a failed request adds no undo step. The
	// transaction closes when the method returns, which puts all the settings in one step.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "ManageMaterial", "Edit Material Settings"));
	// Modify records the state for undo, so it must run before the first assignment below; true
	// also marks the package dirty.
	Target->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Applied;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	auto AddApplied = [&Applied](const TCHAR* Field, const FString& Value) { AddSettingEntry(Applied, Field, TEXT("value"), Value); };
	auto AddRejected = [&Rejected](const TCHAR* Field, const FString& Error) { AddSettingEntry(Rejected, Field, TEXT("error"), Error); };

	FString Text;
	int64 Value = 0;
	// A field that is absent from the body leaves its setting alone and shows up in neither list.
	// The later fields are still tried after a rejection.
	if (Body->TryGetStringField(TEXT("blend_mode"), Text))
	{
		if (LookUpSettingValue(StaticEnum<EBlendMode>(), Text, TEXT("BLEND_"), BLEND_MAX, Value)) { Target->BlendMode = (EBlendMode)Value; AddApplied(TEXT("blend_mode"), Text); }
		else { AddRejected(TEXT("blend_mode"), FString::Printf(TEXT("unknown blend mode '%s' (e.g. Opaque, Masked, Translucent, Additive, Modulate)"), *Text)); }
	}
	if (Body->TryGetStringField(TEXT("shading_model"), Text))
	{
		// MSM_NUM, not MSM_MAX, is the limit, so MSM_FromMaterialExpression, which is declared
		// after it, is refused too. The setter is used because a material also keeps a set of
		// shading models that must agree with the single one; ShadingModelText reads that set
		// below.
		if (LookUpSettingValue(StaticEnum<EMaterialShadingModel>(), Text, TEXT("MSM_"), MSM_NUM, Value)) { Target->SetShadingModel((EMaterialShadingModel)Value); AddApplied(TEXT("shading_model"), Text); }
		else { AddRejected(TEXT("shading_model"), FString::Printf(TEXT("unknown shading model '%s' (e.g. DefaultLit, Unlit, Subsurface, ClearCoat)"), *Text)); }
	}
	if (Body->TryGetStringField(TEXT("domain"), Text))
	{
		if (LookUpSettingValue(StaticEnum<EMaterialDomain>(), Text, TEXT("MD_"), MD_MAX, Value)) { Target->MaterialDomain = (EMaterialDomain)Value; AddApplied(TEXT("domain"), Text); }
		else { AddRejected(TEXT("domain"), FString::Printf(TEXT("unknown domain '%s' (e.g. Surface, DeferredDecal, LightFunction, PostProcess, UI)"), *Text)); }
	}
	bool bTwoSided = false;
	if (Body->TryGetBoolField(TEXT("two_sided"), bTwoSided))
	{
		Target->TwoSided = bTwoSided;
		AddApplied(TEXT("two_sided"), bTwoSided ? TEXT("true") : TEXT("false"));
	}

	// One recompile after all the fields covers every change. The editor refresh follows it and
	// does nothing when Editor is null.
	UMaterialEditingLibrary::RecompileMaterial(Target);
	SyncOpenMaterialEditor(Editor, Target);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	// The asset's own path is reported, since Target may be a working copy with a different one.
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	Result->SetArrayField(TEXT("applied"), Applied);
	Result->SetArrayField(TEXT("rejected"), Rejected);
	// These four are read back from Target, so they show the state in effect even when a field was
	// rejected or not sent. The texts can differ from the applied list: a request for "Opaque" is
	// listed as "Opaque", while this field reads "BLEND_Opaque".
	Result->SetStringField(TEXT("blend_mode"), EnumValueName<EBlendMode>(Target->GetBlendMode()));
	Result->SetStringField(TEXT("shading_model"), ShadingModelText(Target->GetShadingModels()));
	Result->SetStringField(TEXT("domain"), EnumValueName<EMaterialDomain>(Target->MaterialDomain.GetValue()));
	Result->SetBoolField(TEXT("two_sided"), Target->IsTwoSided());
	SendSuccess(OnComplete, Result);
	return true;
}
