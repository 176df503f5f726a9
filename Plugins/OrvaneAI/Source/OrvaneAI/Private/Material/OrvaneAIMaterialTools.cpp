// The material lookups and the Material Editor edit target that every material tool uses, and the helpers that
// several of the tools share (request frame, expression records, number readers). Game thread only.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "HttpServerRequest.h"
#include "IMaterialEditor.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialShared.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"
#include "Materials/MaterialExpressionParameter.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInterface.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace
{
	const TCHAR* const InvalidJsonMessage = TEXT("Request body must be valid JSON");

	// ------------------------------------------------------------------------------------------------------
	// Small text helpers

	const FString& ExpressionClassPrefix()
	{
		static const FString Prefix(TEXT("MaterialExpression"));
		return Prefix;
	}

	FString WithoutExpressionPrefix(const FString& Name)
	{
		// The prefix is matched without regard to case, so "materialexpressionAdd" gives "Add"; a
		// name without the prefix comes back unchanged.
		return Name.StartsWith(ExpressionClassPrefix(), ESearchCase::IgnoreCase) ? Name.RightChop(ExpressionClassPrefix().Len()) : Name;
	}

	// Builds the key that class names and request texts are compared by: "Texture Sample",
	// "texture_sample" and "TextureSample" all become "texturesample".
	FString NormalisedExpressionKey(FString Text)
	{
		Text.ReplaceInline(TEXT(" "), TEXT(""));
		Text.ReplaceInline(TEXT("_"), TEXT(""));
		Text.TrimStartAndEndInline();
		return Text.ToLower();
	}

	// ------------------------------------------------------------------------------------------------------
	// Lookups

	UObject* FindAssetOfClass(const FString& Path, UClass* Class)
	{
		// Tries the text as a path first, then searches the asset registry by name. Null stands
		// for not found, ambiguous and failed to load alike.
		if (Path.IsEmpty()) { return nullptr; }
		if (UObject* Loaded = StaticLoadObject(Class, nullptr, *Path, nullptr, LOAD_None, nullptr, true))
		{
			if (Loaded->IsA(Class)) { return Loaded; }
		}

		// Reduces the text to a bare asset name: "/Game/Rocks/M_Rock.M_Rock" becomes
		// "M_Rock.M_Rock" after the last slash, then "M_Rock" before the first dot. Text ending in
		// a slash leaves nothing and is a miss.
		FString ShortName = Path;
		int32 SlashIndex = INDEX_NONE;
		if (ShortName.FindLastChar(TEXT('/'), SlashIndex)) { ShortName.RightChopInline(SlashIndex + 1); }
		int32 DotIndex = INDEX_NONE;
		if (ShortName.FindChar(TEXT('.'), DotIndex)) { ShortName.LeftInline(DotIndex); }
		ShortName.TrimStartAndEndInline();
		if (ShortName.IsEmpty()) { return nullptr; }

		// A bare name never loads the registry itself: without it there is nothing to search.
		FAssetRegistryModule* RegistryModule = FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
		if (!RegistryModule) { return nullptr; }
		FARFilter Filter;
		Filter.ClassPaths.Add(FTopLevelAssetPath(Class));
		// Subclasses have to be included, or a search for UMaterialInterface would miss the
		// materials and instances that derive from it.
		Filter.bRecursiveClasses = true;
		TArray<FAssetData> Assets;
		RegistryModule->Get().GetAssets(Filter, Assets);

		UObject* Found = nullptr;
		bool bMatched = false;
		for (const FAssetData& Asset : Assets)
		{
			if (!Asset.AssetName.ToString().Equals(ShortName, ESearchCase::IgnoreCase)) { continue; }
			if (bMatched) { return nullptr; } // a bare name must name exactly one asset
			// Set before the asset is loaded, so a match that fails to load still counts and a
			// second asset of that name still makes the lookup ambiguous. The loop runs on after a
			// match for the same reason: only the full list shows that the name is unique.
			bMatched = true;
			UObject* Object = Asset.GetAsset();
			Found = Object && Object->IsA(Class) ? Object : nullptr;
		}
		return Found;
	}
}

// Declared in OrvaneAIMaterialToolsShared.h: the helpers several material tools share.
namespace MaterialToolHelpers
{
	/** An unnamed pin (NAME_None) reads as empty text, the name the edit tools accept for it. */
	FString NameText(FName Name)
	{
		return Name.IsNone() ? FString() : Name.ToString();
	}

	/** The lowest-numbered shading model of the set, or "None" for an empty set or bits beyond the known models. */
	FString ShadingModelText(const FMaterialShadingModelField& Models)
	{
		// The field has one bit per shading model. 8191 is 2^13 - 1, so only bits 0 to 12 pass. A
		// field of 6 (bits 1 and 2) stops at Lowest = 1 and gives the name of value 1. The zero
		// test also guards the loop, which would otherwise find no set bit to stop at.
		const uint32 Field = Models.GetShadingModelField();
		if (Field == 0 || Field > 8191) { return TEXT("None"); }
		int32 Lowest = 0;
		while ((Field & (1u << Lowest)) == 0) { ++Lowest; }
		return EnumValueName<EMaterialShadingModel>(Lowest);
	}

	TSharedPtr<FJsonValue> StringArrayValue(const TArray<FString>& Texts)
	{
		return MakeShared<FJsonValueArray>(OrvaneAIUtils::StringValues(Texts));
	}

	FString OptionalString(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field)
	{
		FString Value;
		Object->TryGetStringField(Field, Value);
		return Value;
	}

	// ------------------------------------------------------------------------------------------------------
	// Request frame

	TSharedPtr<FJsonObject> ParseBodyOrAnswer(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		// Null means the error has already been sent; the caller must return without answering
		// again.
		TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		if (!Body.IsValid()) { FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_JSON"), InvalidJsonMessage); }
		return Body;
	}

	/** A present, non-empty text field; else MISSING_FIELD with the message (and the code's default suggestion). */
	bool ReadRequiredText(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const TCHAR* Message, const FHttpResultCallback& OnComplete, FString& OutText)
	{
		// Only an empty string is refused here; text made of spaces passes and is left to the
		// lookup that uses it.
		if (Body->TryGetStringField(Field, OutText) && !OutText.IsEmpty()) { return true; }
		FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), Message);
		return false;
	}

	/** A base material by the request's text; else MATERIAL_NOT_FOUND with the message (which quotes the text). */
	UMaterial* FindBaseMaterialOrAnswer(const FString& Text, const TCHAR* MessageFormat, const FHttpResultCallback& OnComplete)
	{
		// The lookup also finds material instances; the cast turns those into null, so an instance
		// is answered like a miss. MessageFormat must hold exactly one %s, which receives Text.
		UMaterial* Material = Cast<UMaterial>(OrvaneAIUtils::FindMaterialInterface(Text));
		if (!Material) { FOrvaneAIModule::SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(MessageFormat, *Text)); }
		return Material;
	}

	TArray<FString> CompileErrorsOf(const UMaterial* Material)
	{
		// Without a resource for the current shader platform the list is empty, so an empty result
		// alone does not prove that the material compiled.
		const FMaterialResource* Resource = Material->GetMaterialResource(GMaxRHIShaderPlatform);
		return Resource ? Resource->GetCompileErrors() : TArray<FString>();
	}

	// ------------------------------------------------------------------------------------------------------
	// Graph serialisation

	TSharedPtr<FJsonObject> SerializeMaterialExpression(UMaterialExpression* Expression)
	{
		const TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
		const FString ClassText = WithoutExpressionPrefix(Expression->GetClass()->GetName());
		TArray<FString> Captions;
		Expression->GetCaption(Captions);
		// The object name serves as the id, and "from" in the inputs below uses the same name, so
		// a reader can join the records into a graph.
		Record->SetStringField(TEXT("id"), Expression->GetName());
		Record->SetStringField(TEXT("class"), ClassText);
		// A caption may have several lines; only the first is used, with the class text as the
		// fallback.
		Record->SetStringField(TEXT("title"), Captions.Num() > 0 ? Captions[0] : ClassText);
		Record->SetNumberField(TEXT("pos_x"), Expression->MaterialExpressionEditorX);
		Record->SetNumberField(TEXT("pos_y"), Expression->MaterialExpressionEditorY);
		if (const UMaterialExpressionParameter* Parameter = Cast<UMaterialExpressionParameter>(Expression))
		{
			Record->SetStringField(TEXT("parameter_name"), NameText(Parameter->ParameterName));
		}
		if (const UMaterialExpressionMaterialFunctionCall* Call = Cast<UMaterialExpressionMaterialFunctionCall>(Expression))
		{
			if (Call->MaterialFunction) { Record->SetStringField(TEXT("function"), Call->MaterialFunction->GetPathName()); }
		}

		TArray<TSharedPtr<FJsonValue>> Inputs;
		const int32 InputCount = Expression->CountInputs();
		for (int32 Index = 0; Index < InputCount; ++Index)
		{
			const FExpressionInput* Input = Expression->GetInput(Index);
			// A null input is left out, but Index still counts it: with input 1 null, the entries
			// carry 0 and 2. Use the "index" field, not the position in the array, to address an
			// input.
			if (!Input) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("name"), NameText(Expression->GetInputName(Index)));
			Entry->SetBoolField(TEXT("connected"), Input->Expression != nullptr);
			if (Input->Expression)
			{
				Entry->SetStringField(TEXT("from"), Input->Expression->GetName());
				// Tells which output of the source expression feeds this input; it matches "index"
				// in that expression's own "outputs".
				Entry->SetNumberField(TEXT("from_output"), Input->OutputIndex);
			}
			Inputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record->SetArrayField(TEXT("inputs"), Inputs);

		TArray<TSharedPtr<FJsonValue>> Outputs;
		const TArray<FExpressionOutput>& ExpressionOutputs = Expression->GetOutputs();
		for (int32 Index = 0; Index < ExpressionOutputs.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("name"), NameText(ExpressionOutputs[Index].OutputName));
			Outputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record->SetArrayField(TEXT("outputs"), Outputs);
		return Record;
	}

	/** Whether every component read fits a float field (a colour or a single-precision vector). */
	bool AreFloats(std::initializer_list<double> Components)
	{
		// Stops at the first component that does not fit; an empty list gives true.
		for (const double Component : Components)
		{
			if (!OrvaneAIRequestValues::IsFloatValue(Component)) { return false; }
		}
		return true;
	}

	/** Three or four components from [a, b, c(, d)] or {"r", "g", "b"(, "a")}; D keeps its value when not given. */
	bool ReadComponents(const TSharedPtr<FJsonValue>& Value, double& A, double& B, double& C, double& D)
	{
		// Value must be a valid pointer. On false the outputs may be partly written: [1, 2, null]
		// sets A and B before it fails, so callers must use the components only after true.
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		if (Value->TryGetArray(Array))
		{
			if (Array->Num() < 3) { return false; }
			bool bRead = (*Array)[0]->TryGetNumber(A) && (*Array)[1]->TryGetNumber(B) && (*Array)[2]->TryGetNumber(C);
			// A fourth element is optional, but once present it must be a number or the whole read
			// fails. Elements after the fourth are ignored.
			if (bRead && Array->Num() > 3) { bRead = (*Array)[3]->TryGetNumber(D); }
			return bRead;
		}
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Value->TryGetObject(Object) && Object->IsValid())
		{
			// A colour without one of its channels is refused rather than half-written.
			if (!(*Object)->TryGetNumberField(TEXT("r"), A) || !(*Object)->TryGetNumberField(TEXT("g"), B) || !(*Object)->TryGetNumberField(TEXT("b"), C)) { return false; }
			(*Object)->TryGetNumberField(TEXT("a"), D);
			return true;
		}
		return false;
	}
}

// ----------------------------------------------------------------------------------------------------------
// Lookups and the edit target

UMaterialInterface* OrvaneAIUtils::FindMaterialInterface(const FString& Path)
{
	return Cast<UMaterialInterface>(FindAssetOfClass(Path, UMaterialInterface::StaticClass()));
}

// An instance is never swapped for its parent material. The class also decides what counts as
// ambiguous in the registry search: if one base material and one instance are both called "Rock",
// the search for UMaterial sees one match, while the one for UMaterialInterface sees two and gives
// null.
UMaterial* OrvaneAIUtils::FindMaterial(const FString& Path)
{
	if (UMaterial* Material = Cast<UMaterial>(FindAssetOfClass(Path, UMaterial::StaticClass()))) { return Material; }
	return Cast<UMaterial>(FindMaterialInterface(Path));
}

UMaterialFunction* OrvaneAIUtils::FindMaterialFunction(const FString& Path)
{
	return Cast<UMaterialFunction>(FindAssetOfClass(Path, UMaterialFunction::StaticClass()));
}

UClass* OrvaneAIUtils::ResolveMaterialExpressionClass(const FString& Name, TArray<FString>* OutSuggestions)
{
	// The class prefix is cut before spaces and underscores are removed, so it is recognised only
	// when written as one word.
	const FString InputKey = NormalisedExpressionKey(WithoutExpressionPrefix(Name.TrimStartAndEnd()));
	// Text such as "MaterialExpression" or "__" leaves no key and names no class; OutSuggestions
	// stays untouched.
	if (InputKey.IsEmpty()) { return nullptr; }

	TArray<UClass*> Classes;
	// Passing true collects indirect subclasses too. Only classes loaded at the time of the call
	// are seen.
	GetDerivedClasses(UMaterialExpression::StaticClass(), Classes, true);
	UClass* Exact = nullptr;
	int32 ExactCount = 0;
	TArray<UClass*> PrefixMatches;
	TArray<UClass*> SubstringMatches;
	for (UClass* Class : Classes)
	{
		// Abstract and deprecated classes and those replaced by a newer version can't serve as new
		// expressions, so they neither match nor make a name ambiguous.
		if (!Class || Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated | CLASS_NewerVersionExists)) { continue; }
		const FString ClassKey = NormalisedExpressionKey(WithoutExpressionPrefix(Class->GetName()));
		if (ClassKey.IsEmpty()) { continue; }
		// Each class lands in one group at most, the strongest that fits. For the key "constant",
		// Constant is exact, Constant3Vector is a prefix match, and a class with "constant"
		// further inside its name is a substring match.
		if (ClassKey == InputKey) { Exact = Class; ++ExactCount; }
		else if (ClassKey.StartsWith(InputKey, ESearchCase::CaseSensitive)) { PrefixMatches.Add(Class); }
		else if (ClassKey.Contains(InputKey, ESearchCase::CaseSensitive)) { SubstringMatches.Add(Class); }
	}

	// A weaker group decides only when the stronger ones are empty. One prefix match wins over any
	// number of substring matches, but two prefix matches are ambiguous even if there is a single
	// substring match. Several exact matches also fail instead of picking one.
	if (ExactCount == 1) { return Exact; }
	if (ExactCount == 0)
	{
		if (PrefixMatches.Num() == 1) { return PrefixMatches[0]; }
		if (PrefixMatches.Num() == 0 && SubstringMatches.Num() == 1) { return SubstringMatches[0]; }
	}
	if (OutSuggestions)
	{
		// Appends to what the caller's array already holds, and uses the substring matches only if
		// there are no prefix matches.
		for (const UClass* Class : PrefixMatches.Num() > 0 ? PrefixMatches : SubstringMatches) { OutSuggestions->Add(WithoutExpressionPrefix(Class->GetName())); }
	}
	return nullptr;
}

UMaterial* ResolveMaterialEditTarget(UMaterial* Material, IMaterialEditor*& OutEditor)
{
	// Cleared first, so every early return below leaves it null. It is set only together with
	// returning the working copy, which lets callers take a non-null editor as proof that they
	// hold that copy.
	OutEditor = nullptr;
	if (!Material) { return nullptr; }
	if (!GEditor) { return Material; }
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	if (!Editors) { return Material; }
	// Looks the editor up by the original asset and without focusing it, so a request does not
	// pull a window to the front.
	IAssetEditorInstance* Instance = Editors->FindEditorForAsset(Material, /*bFocusIfOpen=*/false);
	// The name check has to come before the static_cast below, which verifies nothing itself:
	// another kind of asset editor could be open on the material.
	if (!Instance || Instance->GetEditorName() != FName(TEXT("MaterialEditor"))) { return Material; }
	// An editor named "MaterialEditor" is the Material Editor's own instance and implements its interface.
	IMaterialEditor* Editor = static_cast<IMaterialEditor*>(Instance);
	UMaterial* WorkingCopy = Cast<UMaterial>(Editor->GetMaterialInterface());
	if (!WorkingCopy) { return Material; }
	OutEditor = Editor;
	return WorkingCopy;
}

void SyncOpenMaterialEditor(IMaterialEditor* Editor, UMaterial* Material)
{
	// Material must be the working copy that ResolveMaterialEditTarget returned along with this
	// Editor. With no editor open that call gives null, so tools can call this unconditionally.
	if (!Editor || !Material) { return; }
	// The graph must be rebuilt from the expressions first. UpdateMaterialAfterGraphChange links
	// the expressions from the graph, so a stale graph would overwrite connections that a tool has
	// just changed.
	if (UMaterialGraph* Graph = Material->MaterialGraph.Get()) { Graph->RebuildGraph(); }
	Editor->UpdateMaterialAfterGraphChange();
	Editor->ForceRefreshExpressionPreviews();
	Editor->NotifyExternalMaterialChange();
}
