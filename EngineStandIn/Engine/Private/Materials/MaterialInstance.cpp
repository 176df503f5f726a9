/*
 * Resolves a material instance's values through its parent chain. A parameter lookup tries the
 * instance's own arrays and then asks Parent, level by level, until an override is found or the
 * root UMaterial answers from its expressions. Blend mode, shading models, sidedness and domain
 * come straight from the root. The value lookups recurse without a depth limit, so they depend on
 * SetParentEditorOnly keeping the chain free of loops.
 */
#include "Materials/MaterialInstanceConstant.h"

#include "Materials/Material.h"

namespace
{
	/** Parent chains deeper than this are treated as loops (SetParentEditorOnly refuses to make one). */
	constexpr int32 MaxParentDepth = 64;

	template <typename ValueType, typename EntryType>
	bool FindOwnValue(const TArray<EntryType>& Entries, const FMaterialParameterInfo& Info, ValueType& OutValue)
	{
		for (const EntryType& Entry : Entries)
		{
			// Name and Association together identify an entry. OutValue is written only on a
			// match, so a miss leaves it ready for the parent lookup.
			if (Entry.ParameterInfo.Name == Info.Name && Entry.ParameterInfo.Association == Info.Association)
			{
				OutValue = Entry.ParameterValue;
				return true;
			}
		}
		return false;
	}

	template <typename EntryType, typename ValueType>
	void SetOwnValue(TArray<EntryType>& Entries, const FMaterialParameterInfo& Info, const ValueType& Value)
	{
		// Overwrites a matching entry in place, which keeps one entry per name and association;
		// FindOwnValue would see only the first of two.
		for (EntryType& Entry : Entries)
		{
			if (Entry.ParameterInfo.Name == Info.Name && Entry.ParameterInfo.Association == Info.Association)
			{
				Entry.ParameterValue = Value;
				return;
			}
		}
		EntryType& Entry = Entries.AddDefaulted_GetRef();
		Entry.ParameterInfo = Info;
		Entry.ParameterValue = Value;
	}

	// Tells whether Target is on the chain that begins at Start. Start itself is checked first, so
	// an instance cannot become its own parent.
	bool LeadsTo(const UMaterialInterface* Start, const UMaterialInterface* Target)
	{
		const UMaterialInterface* Current = Start;
		for (int32 Depth = 0; Current && Depth < MaxParentDepth; ++Depth)
		{
			if (Current == Target) { return true; }
			const UMaterialInstance* Instance = Cast<UMaterialInstance>(Current);
			Current = Instance ? Instance->Parent.Get() : nullptr;
		}
		// Current is still set only when the depth limit ended the walk. A chain of 64 materials
		// without Target returns false; one of 65 returns true and is treated as a loop.
		return Current != nullptr;
	}
}

UMaterial* UMaterialInstance::GetMaterial()
{
	UMaterialInterface* Current = Parent;
	for (int32 Depth = 0; Current && Depth < MaxParentDepth; ++Depth)
	{
		if (UMaterial* Material = Cast<UMaterial>(Current)) { return Material; }
		// Whatever is not a UMaterial must be an instance here; CastChecked asserts that. A
		// missing parent or a chain past the limit ends in null.
		Current = CastChecked<UMaterialInstance>(Current)->Parent;
	}
	return nullptr;
}

// Without a root material these four getters fall back to the same values as UMaterialInterface:
// opaque, default lit, one-sided, surface.
EBlendMode UMaterialInstance::GetBlendMode() const { const UMaterial* Base = GetMaterial(); return Base ? Base->GetBlendMode() : BLEND_Opaque; }
FMaterialShadingModelField UMaterialInstance::GetShadingModels() const { const UMaterial* Base = GetMaterial(); return Base ? Base->GetShadingModels() : FMaterialShadingModelField(MSM_DefaultLit); }
bool UMaterialInstance::IsTwoSided() const { const UMaterial* Base = GetMaterial(); return Base && Base->IsTwoSided(); }
EMaterialDomain UMaterialInstance::GetMaterialDomain() const { const UMaterial* Base = GetMaterial(); return Base ? Base->GetMaterialDomain() : MD_Surface; }

bool UMaterialInstance::GetScalarParameterValue(const FMaterialParameterInfo& ParameterInfo, float& OutValue) const
{
	return FindOwnValue(ScalarParameterValues, ParameterInfo, OutValue) || (Parent && Parent->GetScalarParameterValue(ParameterInfo, OutValue));
}

bool UMaterialInstance::GetVectorParameterValue(const FMaterialParameterInfo& ParameterInfo, FLinearColor& OutValue) const
{
	return FindOwnValue(VectorParameterValues, ParameterInfo, OutValue) || (Parent && Parent->GetVectorParameterValue(ParameterInfo, OutValue));
}

bool UMaterialInstance::GetTextureParameterValue(const FMaterialParameterInfo& ParameterInfo, UTexture*& OutValue) const
{
	for (const FTextureParameterValue& Entry : TextureParameterValues)
	{
		if (Entry.ParameterInfo.Name == ParameterInfo.Name && Entry.ParameterInfo.Association == ParameterInfo.Association)
		{
			// An entry holding a null texture still counts as found and hides the parent's
			// texture.
			OutValue = Entry.ParameterValue;
			return true;
		}
	}
	return Parent && Parent->GetTextureParameterValue(ParameterInfo, OutValue);
}

bool UMaterialInstance::GetStaticSwitchParameterValue(const FMaterialParameterInfo& ParameterInfo, bool& OutValue) const
{
	for (const FStaticSwitchParameter& Entry : StaticParameters.StaticSwitchParameters)
	{
		// An entry with bOverride off is passed over. If it holds true while the parent says
		// false, the result is false.
		if (Entry.bOverride && Entry.ParameterInfo.Name == ParameterInfo.Name && Entry.ParameterInfo.Association == ParameterInfo.Association)
		{
			OutValue = Entry.Value;
			return true;
		}
	}
	return Parent && Parent->GetStaticSwitchParameterValue(ParameterInfo, OutValue);
}

// Compares the name alone and also returns entries whose bOverride is off. The pointer leads into
// the array, so adding a switch can invalidate it.
FStaticSwitchParameter* UMaterialInstance::FindStaticSwitch(FName ParameterName)
{
	return StaticParameters.StaticSwitchParameters.FindByPredicate([ParameterName](const FStaticSwitchParameter& Entry) { return Entry.ParameterInfo.Name == ParameterName; });
}

// ---------------------------------------------------------------------------------------------
// UMaterialInstanceConstant

void UMaterialInstanceConstant::SetParentEditorOnly(UMaterialInterface* NewParent)
{
	// A parent that leads back to this instance would make every lookup loop.
	if (NewParent && LeadsTo(NewParent, this)) { return; }
	Parent = NewParent;
	// Counts accepted changes only; a refused parent returns earlier. A null parent is accepted,
	// and the instance's own values stay in both cases.
	++StandInUpdateCount;
}

void UMaterialInstanceConstant::SetScalarParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, float Value)
{
	SetOwnValue(ScalarParameterValues, ParameterInfo, Value);
}

void UMaterialInstanceConstant::SetVectorParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, FLinearColor Value)
{
	SetOwnValue(VectorParameterValues, ParameterInfo, Value);
}

void UMaterialInstanceConstant::SetTextureParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, UTexture* Value)
{
	for (FTextureParameterValue& Entry : TextureParameterValues)
	{
		if (Entry.ParameterInfo.Name == ParameterInfo.Name && Entry.ParameterInfo.Association == ParameterInfo.Association)
		{
			// Passing null stores a null override; it does not remove the entry.
			Entry.ParameterValue = Value;
			return;
		}
	}
	FTextureParameterValue& Entry = TextureParameterValues.AddDefaulted_GetRef();
	Entry.ParameterInfo = ParameterInfo;
	Entry.ParameterValue = Value;
}

void UMaterialInstanceConstant::SetStaticSwitchParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, bool Value, bool bOverride)
{
	// An existing switch is found by name only and keeps its ParameterInfo, so the association
	// passed in matters just for a new entry.
	if (FStaticSwitchParameter* Entry = FindStaticSwitch(ParameterInfo.Name))
	{
		Entry->Value = Value;
		Entry->bOverride = bOverride;
		return;
	}
	StaticParameters.StaticSwitchParameters.Add(FStaticSwitchParameter(ParameterInfo, Value, bOverride, FGuid()));
}

// Parent stays set, so later lookups fall through to its values. StandInUpdateCount does not
// change.
void UMaterialInstanceConstant::ClearParameterValuesEditorOnly()
{
	ScalarParameterValues.Reset();
	VectorParameterValues.Reset();
	TextureParameterValues.Reset();
	StaticParameters.StaticSwitchParameters.Reset();
}
