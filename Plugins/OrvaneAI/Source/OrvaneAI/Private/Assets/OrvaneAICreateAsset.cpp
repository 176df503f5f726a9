// create_asset: new Blueprints, Widget Blueprints, structs, enums, materials, material functions and animation assets.
#include "Assets/OrvaneAIAssetTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Animation/AimOffsetBlendSpace.h"
#include "Animation/AimOffsetBlendSpace1D.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "AssetToolsModule.h"
#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Engine/Blueprint.h"
#include "Engine/UserDefinedEnum.h"
#include "Engine/UserDefinedStruct.h"
#include "Factories/AimOffsetBlendSpaceFactory1D.h"
#include "Factories/AimOffsetBlendSpaceFactoryNew.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Factories/AnimCompositeFactory.h"
#include "Factories/AnimMontageFactory.h"
#include "Factories/AnimSequenceFactory.h"
#include "Factories/BlendSpaceFactory1D.h"
#include "Factories/BlendSpaceFactoryNew.h"
#include "Factories/BlueprintFactory.h"
#include "Factories/MaterialFactoryNew.h"
#include "Factories/MaterialFunctionFactoryNew.h"
#include "IAssetTools.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/EnumEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Kismet2/StructureEditorUtils.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
#include "Common/OrvaneAINames.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "Widget/OrvaneAIWidgetTools.h"
#include "ScopedTransaction.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"
#include "WidgetBlueprint.h"
#include "WidgetBlueprintFactory.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"

using OrvaneAIAssetToolsShared::ReadString;

namespace CreateAssetHelpers
{
	const TCHAR* const CheckLogSuggestion = TEXT("Check the output log for details");

	// The checked input that every creator in this namespace receives. HandleCreateAsset fills it
	// in order: body, name, folder, then the package name built from the last two. The creators do
	// not check name or location again, so none of them should be called with a half-filled
	// request.
	struct FCreateRequest
	{
		TSharedPtr<FJsonObject> Body;
		FString Name;
		FString Folder;
		FString PackageName;
		// The asset carries the same name as its package: "/Game/Data/S_Item" with the name
		// "S_Item" gives "/Game/Data/S_Item.S_Item".
		FString ObjectPath() const { return PackageName + TEXT(".") + Name; }
	};

	FText TransactionText(const TCHAR* Text) { return FText::FromString(Text); }

	// The common route for kinds that have an editor factory; the asset tools make both the
	// package and the asset. The factory must be fully set up before this call, and the result can
	// be null, which the callers answer with CREATE_FAILED. Structs and enums do not pass through
	// here: they make their own package.
	UObject* CreateWithFactory(const FCreateRequest& Request, UClass* AssetClass, UFactory* Factory)
	{
		return FAssetToolsModule::GetModule().Get().CreateAsset(Request.Name, Request.Folder, AssetClass, Factory);
	}

	// Handles the normal, interface, function_library and macro_library types. Any other
	// blueprint_type text is treated as normal, and is repeated in the answer as it was sent.
	void CreateBlueprint(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const FString BlueprintType = ReadString(Request.Body, TEXT("blueprint_type"), TEXT("normal"));
		const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("Actor"));
		const bool bInterface = BlueprintType.Equals(TEXT("interface"), ESearchCase::IgnoreCase);
		UClass* Parent = nullptr;
		if (BlueprintType.Equals(TEXT("function_library"), ESearchCase::IgnoreCase))
		{
			// A function library has a fixed parent, so parent_class from the request is not
			// looked at.
			Parent = FindObject<UClass>(nullptr, TEXT("/Script/Engine.BlueprintFunctionLibrary"));
		}
		else if (!bInterface)
		{
			// Normal Blueprints and macro libraries both take their parent from the request, with
			// Actor when the field is absent. An interface skips this lookup, so a parent_class
			// sent with it cannot cause a refusal.
			Parent = InspectClassHelpers::ResolveClass(ParentText);
			if (!Parent)
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve parent class: '%s'"), *ParentText),
					{ TEXT("Use inspect_class to verify the class exists"), TEXT("Common classes: Actor, Character, Pawn, ActorComponent, PlayerController, GameModeBase") });
				return;
			}
		}

		// Opened only after the parent has been resolved, so a refused request adds no undo step.
		// It stays open until the method returns and so covers the creation.
		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Blueprint")));
		UBlueprintFactory* Factory = NewObject<UBlueprintFactory>(GetTransientPackage());
		// Parent is null here for an interface, whose parent is replaced just below, or when the
		// function library class was not found; Actor then fills the gap.
		Factory->ParentClass = Parent ? Parent : FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
		if (bInterface)
		{
			// An interface needs both settings: the Blueprint type and UInterface as its parent in
			// place of the Actor set above.
			Factory->BlueprintType = BPTYPE_Interface;
			Factory->ParentClass = UInterface::StaticClass();
		}
		else if (BlueprintType.Equals(TEXT("macro_library"), ESearchCase::IgnoreCase)) { Factory->BlueprintType = BPTYPE_MacroLibrary; }
		if (!CreateWithFactory(Request, UBlueprint::StaticClass(), Factory))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Blueprint asset"), { CheckLogSuggestion });
			return;
		}
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("Blueprint"));
		Data->SetStringField(TEXT("blueprint_type"), BlueprintType);
		// Left out for an interface, whose parent is fixed and was not chosen by the request.
		if (!bInterface) { Data->SetStringField(TEXT("parent_class"), Factory->ParentClass->GetName()); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created Blueprint '%s'. Use read_blueprint to inspect it, then write_blueprint to add nodes."), *Request.Name));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Puts a first widget into a new tree. It does nothing when RootClass is null, which is how
	// the caller passes on "none", or when the tree already has a root, so an existing root is not
	// replaced.
	void AddRootWidget(UWidgetBlueprint* Blueprint, UClass* RootClass)
	{
		if (!RootClass || !Blueprint->WidgetTree || Blueprint->WidgetTree->RootWidget) { return; }
		// Must come before RootWidget changes, so that the caller's open transaction records the
		// tree as it was without the root.
		Blueprint->WidgetTree->Modify();
		UWidget* Root = Blueprint->WidgetTree->ConstructWidgetOfClass(RootClass, NAME_None);
		Blueprint->WidgetTree->RootWidget = Root;
		// The Blueprint is told of the new widget's name before it is marked and compiled, so that
		// the compile below already finds the widget registered.
		Blueprint->OnVariableAdded(Root->GetFName());
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
		// Compiled here so that the generated class already includes the root when the caller
		// sends its answer.
		FKismetEditorUtilities::CompileBlueprint(Blueprint);
	}

	// Checks both the parent class and the root class before anything is made, so a bad value in
	// either field leaves no half-made asset behind. The factory then creates the Blueprint and
	// AddRootWidget completes it.
	void CreateWidgetBlueprint(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("UserWidget"));
		UClass* Parent = InspectClassHelpers::ResolveClass(ParentText);
		// Resolving is not enough: a class such as Actor exists but cannot be the parent of a
		// Widget Blueprint, so it gets the same error as an unknown name.
		if (!Parent || !Parent->IsChildOf(UUserWidget::StaticClass()))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve '%s' as a UserWidget subclass"), *ParentText),
				{ TEXT("Widget Blueprint parents must derive from UserWidget"), TEXT("Omit parent_class to use UserWidget") });
			return;
		}
		const FString RootText = ReadString(Request.Body, TEXT("root_widget"), TEXT("CanvasPanel"));
		UClass* RootClass = nullptr;
		// "none" in any letter case leaves RootClass null, and AddRootWidget then adds nothing. An
		// absent field means CanvasPanel.
		if (!RootText.Equals(TEXT("none"), ESearchCase::IgnoreCase))
		{
			TArray<FString> Candidates;
			RootClass = OrvaneAIUtils::ResolveWidgetClass(RootText, &Candidates);
			// The root must be a panel because only panels hold a list of children; a leaf such as
			// TextBlock is refused even though it resolves.
			if (!RootClass || !RootClass->IsChildOf(UPanelWidget::StaticClass()))
			{
				TArray<FString> Suggestions = { TEXT("root_widget must be a panel widget class (CanvasPanel, VerticalBox, HorizontalBox, Overlay, GridPanel...) or \"none\"") };
				for (const FString& Candidate : Candidates) { Suggestions.Add(FString::Printf(TEXT("Did you mean '%s'?"), *Candidate)); }
				FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_ROOT_WIDGET"), FString::Printf(TEXT("Could not resolve '%s' as a panel widget class"), *RootText), Suggestions);
				return;
			}
		}

		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Widget Blueprint")));
		UWidgetBlueprintFactory* Factory = NewObject<UWidgetBlueprintFactory>(GetTransientPackage());
		Factory->ParentClass = Parent;
		UWidgetBlueprint* Blueprint = Cast<UWidgetBlueprint>(CreateWithFactory(Request, UWidgetBlueprint::StaticClass(), Factory));
		if (!Blueprint)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Widget Blueprint asset"), { CheckLogSuggestion });
			return;
		}
		AddRootWidget(Blueprint, RootClass);
		// Read back from the tree instead of taken from RootClass, so the answer names the root
		// that is really there, including one that AddRootWidget found in place and kept.
		const UWidget* Root = Blueprint->WidgetTree ? Blueprint->WidgetTree->RootWidget : nullptr;

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("WidgetBlueprint"));
		Data->SetStringField(TEXT("parent_class"), Parent->GetName());
		Data->SetStringField(TEXT("root_widget"), Root ? Root->GetClass()->GetName() : FString(TEXT("none")));
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created Widget Blueprint '%s'. Use read_widget to inspect the tree, edit_widget to add widgets, and the standard graph tools for its event graph."), *Request.Name));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Adds one member and returns its entry for the answer. There are three outcomes: an entry
	// with a type for an added member, an entry with an error when the type text cannot be parsed,
	// and null when the editor refuses the variable. In the last two cases no member is added, and
	// the caller goes on with the next field.
	TSharedPtr<FJsonObject> AddStructField(UUserDefinedStruct* Struct, const TSharedPtr<FJsonObject>& Field)
	{
		const FString Name = ReadString(Field, TEXT("name"));
		const FString Type = ReadString(Field, TEXT("type"));
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Name);
		FString Error;
		const FEdGraphPinType PinType = OrvaneAIUtils::ParsePinTypeString(Type, &Error);
		if (!Error.IsEmpty())
		{
			Entry->SetStringField(TEXT("error"), FString::Printf(TEXT("Invalid type '%s': %s"), *Type, *Error));
			return Entry;
		}
		if (!FStructureEditorUtils::AddVariable(Struct, PinType)) { return nullptr; }
		// AddVariable appends, so the new member is the last description. It is addressed by its
		// GUID from here on, because the rename changes its name but not its GUID.
		const FGuid Added = FStructureEditorUtils::GetVarDesc(Struct).Last().VarGuid;
		FStructureEditorUtils::RenameVariable(Struct, Added, Name);
		FString DefaultValue;
		// Without a default_value the member keeps the default the editor gave it; an empty text
		// counts as given and is passed on.
		if (Field->TryGetStringField(TEXT("default_value"), DefaultValue)) { FStructureEditorUtils::ChangeVariableDefaultValue(Struct, Added, DefaultValue); }
		Entry->SetStringField(TEXT("type"), Type);
		return Entry;
	}

	/** Every field's name passes the name rule; otherwise the refusal of the first that does not. */
	OrvaneAINames::FCheck CheckStructFieldNames(const TArray<TSharedPtr<FJsonValue>>& FieldValues)
	{
		// Runs over all fields before CreateStruct makes its package, so one bad name refuses the
		// whole request and no partly filled struct remains.
		for (int32 Index = 0; Index < FieldValues.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject>* Field = nullptr;
			// Elements that are not objects are passed over, as CreateStruct also does when
			// adding. The index still counts them, so "fields[2].name" in a refusal points at the
			// third element of the array as it was sent.
			if (!FieldValues[Index].IsValid() || !FieldValues[Index]->TryGetObject(Field)) { continue; }
			const OrvaneAINames::FCheck Check = OrvaneAINames::CheckName(ReadString(*Field, TEXT("name")), *FString::Printf(TEXT("fields[%d].name"), Index), OrvaneAINames::ENameKind::StructField);
			if (!Check.IsAccepted()) { return Check; }
		}
		// A default check counts as accepted; CreateStruct relies on the same when the request has
		// no fields.
		return {};
	}

	// Works in the order check names, make package, make struct, add fields, register. Without a
	// fields array the struct is still created, and the answer lists no fields.
	void CreateStruct(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const TArray<TSharedPtr<FJsonValue>>* FieldValues = nullptr;
		const bool bHasFields = Request.Body->TryGetArrayField(TEXT("fields"), FieldValues);
		// FieldValues may be read only when bHasFields is true; otherwise it is still null. Both
		// this check and the loop below keep to that.
		if (const OrvaneAINames::FCheck Names = bHasFields ? CheckStructFieldNames(*FieldValues) : OrvaneAINames::FCheck(); !Names.IsAccepted())
		{
			FOrvaneAIModule::SendError(OnComplete, Names.ErrorCode, Names.Message, { Names.Suggestion });
			return;
		}
		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Struct")));
		UPackage* Package = CreatePackage(*Request.PackageName);
		if (!Package)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create package for struct"));
			return;
		}
		// RF_Public lets other packages refer to the struct, and RF_Standalone keeps it from being
		// garbage collected while nothing refers to it yet.
		UUserDefinedStruct* Struct = FStructureEditorUtils::CreateUserDefinedStruct(Package, FName(*Request.Name), RF_Public | RF_Standalone);
		if (!Struct)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create User Defined Struct"));
			return;
		}
		TArray<TSharedPtr<FJsonValue>> Fields;
		if (bHasFields)
		{
			for (const TSharedPtr<FJsonValue>& Value : *FieldValues)
			{
				const TSharedPtr<FJsonObject>* Field = nullptr;
				if (!Value.IsValid() || !Value->TryGetObject(Field)) { continue; }
				// A null entry means that the editor did not add the member, so it is left out of
				// the answer.
				if (TSharedPtr<FJsonObject> Entry = AddStructField(Struct, *Field)) { Fields.Add(MakeShared<FJsonValueObject>(Entry)); }
			}
			// Comes after the last field and before the registry is told, so that the struct is
			// announced with its members in place.
			FStructureEditorUtils::CompileStructure(Struct);
		}
		// The struct was made without the asset tools, which would have told the registry
		// themselves. Without this call the Content Browser and registry queries would not learn
		// of the new asset.
		FAssetRegistryModule::GetRegistry().AssetCreated(Struct);
		Package->MarkPackageDirty();

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("UserDefinedStruct"));
		Data->SetArrayField(TEXT("fields"), Fields);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created struct '%s' with %d fields. Compiled successfully."), *Request.Name, Fields.Num()));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	/** An entry the enum could not show as given: a repeat of an earlier one (display names ignore case and blanks at the ends) or None. */
	FString FindEnumEntriesProblem(const TArray<TSharedPtr<FJsonValue>>& EntryValues)
	{
		// Maps each trimmed, lowercased name to its index so that the message can name both
		// places: for ["Red", " red "] it says that entries[1] repeats entries[0].
		TMap<FString, int32> Seen;
		for (int32 Index = 0; Index < EntryValues.Num(); ++Index)
		{
			// Trims in the same way as CreateEnum does before it sets the display name. The two
			// must stay alike, or a name could pass here and still clash there.
			const FString Text = EntryValues[Index].IsValid() ? EntryValues[Index]->AsString().TrimStartAndEnd() : FString();
			// Blank or null elements are not refused, and several of them do not count as repeats,
			// since CreateEnum leaves them out.
			if (Text.IsEmpty()) { continue; }
			if (Text.Equals(TEXT("None"), ESearchCase::IgnoreCase)) { return FString::Printf(TEXT("'entries[%d]' may not be None, the engine's empty name"), Index); }
			if (const int32* Earlier = Seen.Find(Text.ToLower())) { return FString::Printf(TEXT("'entries[%d]' '%s' repeats 'entries[%d]'"), Index, *Text, *Earlier); }
			Seen.Add(Text.ToLower(), Index);
		}
		return FString();
	}

	// Refuses repeated and None entries before the package is made, then fills the enum in the
	// order of the request. Like CreateStruct, it builds the package itself and therefore also
	// registers the asset itself.
	void CreateEnum(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const TArray<TSharedPtr<FJsonValue>>* EntryValues = nullptr;
		const bool bHasEntries = Request.Body->TryGetArrayField(TEXT("entries"), EntryValues);
		if (const FString Problem = bHasEntries ? FindEnumEntriesProblem(*EntryValues) : FString(); !Problem.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_VALUE"), Problem, { TEXT("Give each entry its own name") });
			return;
		}
		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Enum")));
		UPackage* Package = CreatePackage(*Request.PackageName);
		if (!Package)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create package for enum"));
			return;
		}
		UUserDefinedEnum* Enum = Cast<UUserDefinedEnum>(FEnumEditorUtils::CreateUserDefinedEnum(Package, FName(*Request.Name), RF_Public | RF_Standalone));
		if (!Enum)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create User Defined Enum"));
			return;
		}
		TArray<TSharedPtr<FJsonValue>> Entries;
		if (bHasEntries)
		{
			for (const TSharedPtr<FJsonValue>& Value : *EntryValues)
			{
				const FString Text = Value.IsValid() ? Value->AsString().TrimStartAndEnd() : FString();
				if (Text.IsEmpty()) { continue; }
				// Counts the names taken so far, not the position in the request: ["Red", "",
				// "Blue"] gives Red index 0 and Blue index 1. It is also the enumerator's index in
				// the enum, so skipped elements leave no gap.
				const int32 Index = Entries.Num();
				// A new enum already holds one enumerator: the first name goes to it.
				if (Index > 0) { FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum); }
				FEnumEditorUtils::SetEnumeratorDisplayName(Enum, Index, FText::FromString(Text));
				TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("name"), Text);
				Entry->SetNumberField(TEXT("index"), Index);
				Entries.Add(MakeShared<FJsonValueObject>(Entry));
			}
		}
		// Stays false when the field is absent, so an ordinary enum is the default and the answer
		// mentions is_bitflags only when it is on.
		bool bBitflags = false;
		Request.Body->TryGetBoolField(TEXT("is_bitflags"), bBitflags);
		if (bBitflags) { FEnumEditorUtils::SetEnumeratorBitflagsTypeState(Enum, true); }
		FAssetRegistryModule::GetRegistry().AssetCreated(Enum);
		Package->MarkPackageDirty();

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("UserDefinedEnum"));
		Data->SetArrayField(TEXT("entries"), Entries);
		if (bBitflags) { Data->SetBoolField(TEXT("is_bitflags"), true); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created enum '%s' with %d entries."), *Request.Name, Entries.Num()));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Materials and material functions differ only in class, factory and texts, so one flag
	// selects between them. Apart from name and folder nothing is read from the request; the graph
	// is built by later calls, as the answer's message explains.
	void CreateMaterialAsset(const FCreateRequest& Request, const FHttpResultCallback& OnComplete, bool bFunction)
	{
		const FScopedTransaction Transaction(TransactionText(bFunction ? TEXT("Orvane: Create Material Function") : TEXT("Orvane: Create Material")));
		UObject* Asset = bFunction
			? CreateWithFactory(Request, UMaterialFunction::StaticClass(), NewObject<UMaterialFunctionFactoryNew>(GetTransientPackage()))
			: CreateWithFactory(Request, UMaterial::StaticClass(), NewObject<UMaterialFactoryNew>(GetTransientPackage()));
		if (!Asset)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), bFunction ? TEXT("Failed to create Material Function asset") : TEXT("Failed to create Material asset"),
				{ CheckLogSuggestion });
			return;
		}
		// Marks the package as having unsaved changes, so that the editor includes it when the
		// user saves.
		Asset->MarkPackageDirty();
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), bFunction ? TEXT("MaterialFunction") : TEXT("Material"));
		Data->SetStringField(TEXT("message"), bFunction
			? TEXT("Created Material Function. Add FunctionInput/FunctionOutput + logic via create_material_expression (in-material-function authoring), then call it from a material.")
			: TEXT("Created Material. Build the graph with create_material_expression + edit_material (connect to BaseColor/Roughness/Normal/\u2026), then compile_material. Use manage_material to set shading model (e.g. Unlit) or blend mode."));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Kind names match in any letter case but must match in full, so "BlendSpace" does not also
	// catch "BlendSpace1D".
	bool Is(const FString& Type, const TCHAR* Kind) { return Type.Equals(Kind, ESearchCase::IgnoreCase); }

	// Both the test for a valid asset_type and the list shown in the error for an unknown one.
	// HandleCreateAsset has a branch for each of the first six; the rest go to
	// CreateAnimationAsset. A name added here without a branch of its own would run through to the
	// last case of MakeAnimationFactory and come out as an AimOffsetBlendSpace1D.
	const TArray<FString> AssetKinds = { TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"), TEXT("Material"),
		TEXT("MaterialFunction"), TEXT("AnimBlueprint"), TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"), TEXT("BlendSpace1D"),
		TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence") };

	// The gate in front of the dispatch in HandleCreateAsset, whose final branch accepts whatever
	// name reaches it.
	bool IsKnownKind(const FString& Type)
	{
		return AssetKinds.ContainsByPredicate([&Type](const FString& Kind) { return Is(Type, *Kind); });
	}

	/** Montage and composite sources: false when an error was answered. */
	bool LoadSourceAnimation(const FCreateRequest& Request, USkeleton* Skeleton, const FHttpResultCallback& OnComplete, UAnimSequence*& OutSource)
	{
		const FString SourceText = ReadString(Request.Body, TEXT("source_animation"));
		// The source is optional. OutSource is not touched on this path, so the caller has to set
		// it to null beforehand.
		if (SourceText.IsEmpty()) { return true; }
		OutSource = LoadObject<UAnimSequence>(nullptr, *SourceText);
		if (!OutSource)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SOURCE_ANIM_NOT_FOUND"), FString::Printf(TEXT("Could not load source_animation: '%s'"), *SourceText));
			return false;
		}
		// A sequence without a skeleton is let through; one with a skeleton must be compatible
		// with the target. Skeleton itself must not be null here, which holds because
		// CreateAnimationAsset lets only an Anim Blueprint go without one, and that kind does not
		// come this way.
		if (OutSource->GetSkeleton() && !Skeleton->IsCompatibleForEditor(OutSource->GetSkeleton()))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_MISMATCH"), FString::Printf(TEXT("source_animation '%s' uses an incompatible skeleton"), *SourceText));
			return false;
		}
		return true;
	}

	/** The kind's factory and asset class, with its settings; null after an answered error. */
	UFactory* MakeAnimationFactory(const FCreateRequest& Request, const FString& Type, USkeleton* Skeleton, bool bTemplate, const FHttpResultCallback& OnComplete,
		UClass*& OutClass, const TCHAR*& OutNextStep)
	{
		// Shared by the four blend space kinds. The texts handed out through OutNextStep are
		// string literals, so the caller can still use the pointer after this method returns.
		static const TCHAR* const BlendSpaceStep = TEXT("Configure axes (set_axis) then place samples (add_sample) with manage_animation.");
		UObject* const Transient = GetTransientPackage();
		if (Is(Type, TEXT("AnimBlueprint")))
		{
			const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("AnimInstance"));
			UClass* Parent = InspectClassHelpers::ResolveClass(ParentText);
			// A parent name that does not resolve falls back to AnimInstance. Only a class that
			// resolves but does not derive from AnimInstance is refused, so "Actor" gives an error
			// and an unknown name does not.
			if (!Parent) { Parent = UAnimInstance::StaticClass(); }
			if (!Parent->IsChildOf(UAnimInstance::StaticClass()))
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_INVALID"), FString::Printf(TEXT("Anim Blueprint parent '%s' must derive from AnimInstance"), *ParentText),
					{ TEXT("Omit parent_class to use AnimInstance") });
				return nullptr;
			}
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(Transient);
			Factory->BlueprintType = BPTYPE_Normal;
			Factory->ParentClass = Parent;
			// Skeleton can be null here, though only together with bTemplate; the caller has
			// refused the other combination.
			Factory->TargetSkeleton = Skeleton;
			Factory->bTemplate = bTemplate;
			OutClass = UAnimBlueprint::StaticClass();
			OutNextStep = TEXT("Author its AnimGraph with read_blueprint/write_blueprint/insert_node and manage_state_machine (discover_tools \"blueprint_tools\").");
			return Factory;
		}
		if (Is(Type, TEXT("AnimMontage")) || Is(Type, TEXT("AnimComposite")))
		{
			// Must start as null: LoadSourceAnimation leaves it alone when the request names no
			// source, and the factory then gets null, meaning no source animation.
			UAnimSequence* Source = nullptr;
			if (!LoadSourceAnimation(Request, Skeleton, OnComplete, Source)) { return nullptr; }
			if (Is(Type, TEXT("AnimMontage")))
			{
				UAnimMontageFactory* Factory = NewObject<UAnimMontageFactory>(Transient);
				Factory->TargetSkeleton = Skeleton;
				Factory->SourceAnimation = Source;
				OutClass = UAnimMontage::StaticClass();
				OutNextStep = TEXT("Edit with manage_animation: add_slot_track, add_segment, add_section, set_sync_group, add_notify.");
				return Factory;
			}
			UAnimCompositeFactory* Factory = NewObject<UAnimCompositeFactory>(Transient);
			Factory->TargetSkeleton = Skeleton;
			Factory->SourceAnimation = Source;
			OutClass = UAnimComposite::StaticClass();
			OutNextStep = TEXT("Edit with manage_animation: add_segment, add_notify.");
			return Factory;
		}
		if (Is(Type, TEXT("AnimSequence")))
		{
			UAnimSequenceFactory* Factory = NewObject<UAnimSequenceFactory>(Transient);
			Factory->TargetSkeleton = Skeleton;
			OutClass = UAnimSequence::StaticClass();
			OutNextStep = TEXT("Empty 1-frame sequence. Add notifies with manage_animation (add_notify).");
			return Factory;
		}
		// The four factories share this base type, so the skeleton is set in one place below. The
		// last branch has no test of its own and relies on IsKnownKind having let no other name
		// through.
		UBlendSpaceFactoryNew* Factory = nullptr;
		if (Is(Type, TEXT("BlendSpace"))) { Factory = NewObject<UBlendSpaceFactoryNew>(Transient); OutClass = UBlendSpace::StaticClass(); }
		else if (Is(Type, TEXT("BlendSpace1D"))) { Factory = NewObject<UBlendSpaceFactory1D>(Transient); OutClass = UBlendSpace1D::StaticClass(); }
		else if (Is(Type, TEXT("AimOffsetBlendSpace"))) { Factory = NewObject<UAimOffsetBlendSpaceFactoryNew>(Transient); OutClass = UAimOffsetBlendSpace::StaticClass(); }
		else { Factory = NewObject<UAimOffsetBlendSpaceFactory1D>(Transient); OutClass = UAimOffsetBlendSpace1D::StaticClass(); }
		Factory->TargetSkeleton = Skeleton;
		OutNextStep = BlendSpaceStep;
		return Factory;
	}

	// Settles the skeleton first, then lets MakeAnimationFactory choose the factory and asset
	// class, and finally creates and saves the asset. Type keeps the letter case of the request,
	// and the answer repeats it that way.
	void CreateAnimationAsset(const FCreateRequest& Request, const FString& Type, const FHttpResultCallback& OnComplete)
	{
		bool bTemplateRequested = false;
		Request.Body->TryGetBoolField(TEXT("template"), bTemplateRequested);
		// The template flag counts for Anim Blueprints alone. On a montage, for example,
		// template:true has no effect, and the skeleton is still required.
		const bool bTemplate = Is(Type, TEXT("AnimBlueprint")) && bTemplateRequested;
		const FString SkeletonText = ReadString(Request.Body, TEXT("skeleton"));
		USkeleton* Skeleton = nullptr;
		if (!SkeletonText.IsEmpty())
		{
			Skeleton = LoadObject<USkeleton>(nullptr, *SkeletonText);
			// A skeleton that is named but cannot be loaded is an error even for a template,
			// instead of being dropped without notice.
			if (!Skeleton)
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_NOT_FOUND"), FString::Printf(TEXT("Could not load skeleton: '%s'"), *SkeletonText),
					{ TEXT("Pass 'skeleton' as the full path to a USkeleton asset, e.g. /Game/Anim/SK_Hero_Skeleton"), TEXT("Use search_assets with class_filter=\"Skeleton\" to find one") });
				return;
			}
		}
		else if (!bTemplate)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_REQUIRED"), FString::Printf(TEXT("'skeleton' is required for %s"), *Type),
				{ TEXT("Pass 'skeleton' as the path to a USkeleton asset"),
					Is(Type, TEXT("AnimBlueprint")) ? TEXT("Or set template:true for a skeleton-agnostic Anim Blueprint") : TEXT("All animation assets bind to a skeleton") });
			return;
		}

		const FScopedTransaction Transaction(FText::FromString(TEXT("Orvane: Create Animation Asset")));
		UClass* AssetClass = nullptr;
		const TCHAR* NextStep = TEXT("");
		UFactory* Factory = MakeAnimationFactory(Request, Type, Skeleton, bTemplate, OnComplete, AssetClass, NextStep);
		// A null factory means that the error has already been answered, so this returns without
		// sending a second one.
		if (!Factory) { return; }
		UObject* Asset = CreateWithFactory(Request, AssetClass, Factory);
		if (!Asset)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create %s asset"), *Type), { CheckLogSuggestion });
			return;
		}
		Asset->MarkPackageDirty();
		AutoSaveAsset(Asset);

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), Type);
		// Absent for a template made without a skeleton, the one case in which Skeleton is still
		// null here.
		if (Skeleton) { Data->SetStringField(TEXT("skeleton"), Skeleton->GetPathName()); }
		if (bTemplate) { Data->SetBoolField(TEXT("template"), true); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created %s '%s'. %s"), *Type, *Request.Name, NextStep));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}
}

// Checks in a fixed order: body, kind, name and folder, then whether the asset exists. Only after
// that does it hand the request to the creator for its kind. Failures are answered through
// OnComplete like successes, and the return value is true on each path because the request has
// been dealt with either way.
bool FOrvaneAIModule::HandleCreateAsset(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	using namespace CreateAssetHelpers;
	FCreateRequest Create;
	Create.Body = ParseRequestBody(Request);
	if (!Create.Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString AssetType = ReadString(Create.Body, TEXT("asset_type"));
	// Comes before the location checks, so a request with both a wrong kind and a wrong name is
	// told about the kind first.
	if (!IsKnownKind(AssetType))
	{
		SendError(OnComplete, TEXT("INVALID_ASSET_TYPE"), FString::Printf(TEXT("Unknown asset_type '%s'. asset_type must be one of: %s"), *AssetType, *FString::Join(AssetKinds, TEXT(", "))));
		return true;
	}
	Create.Name = ReadString(Create.Body, TEXT("name"));
	// Checks name and path together and writes the folder to use into Create.Folder. The package
	// name can therefore be built only after this call has accepted them.
	const OrvaneAINames::FCheck Location = OrvaneAINames::CheckNewAssetLocation(Create.Name, TEXT("name"), ReadString(Create.Body, TEXT("path")), TEXT("path"), Create.Folder);
	if (!Location.IsAccepted())
	{
		SendError(OnComplete, Location.ErrorCode, Location.Message, { Location.Suggestion });
		return true;
	}
	// The folder "/Game/UI" and the name "WBP_Menu" give "/Game/UI/WBP_Menu".
	Create.PackageName = Create.Folder + TEXT("/") + Create.Name;

	// Also an asset made earlier in this session and never saved: a second one of the same name cannot be made.
	if (OrvaneAINames::AssetExists(Create.PackageName, Create.Name))
	{
		SendError(OnComplete, TEXT("ASSET_ALREADY_EXISTS"), FString::Printf(TEXT("Asset already exists at '%s'"), *Create.PackageName),
			{ TEXT("Use a different name or path"), TEXT("Use search_assets to check what exists at this location") });
		return true;
	}

	// Each creator sends its own answer, so nothing may be sent after this chain. The final branch
	// takes the animation kinds by exclusion, and they need the kind's name passed along because
	// one method serves them all.
	if (AssetType.Equals(TEXT("Blueprint"), ESearchCase::IgnoreCase)) { CreateBlueprint(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("WidgetBlueprint"), ESearchCase::IgnoreCase)) { CreateWidgetBlueprint(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("UserDefinedStruct"), ESearchCase::IgnoreCase)) { CreateStruct(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("UserDefinedEnum"), ESearchCase::IgnoreCase)) { CreateEnum(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("Material"), ESearchCase::IgnoreCase)) { CreateMaterialAsset(Create, OnComplete, false); }
	else if (AssetType.Equals(TEXT("MaterialFunction"), ESearchCase::IgnoreCase)) { CreateMaterialAsset(Create, OnComplete, true); }
	else { CreateAnimationAsset(Create, AssetType, OnComplete); }
	return true;
}
