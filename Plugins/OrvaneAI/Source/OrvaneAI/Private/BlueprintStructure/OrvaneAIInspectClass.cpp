// inspect_class and the class lookups it shares: what Blueprints can use of one reflected class (its
// Blueprint-visible properties, its callable functions and events) with types in pin-type text. Read only.
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"

#include "Dom/JsonValue.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Module/OrvaneAIModule.h"
#include "UObject/Class.h"
#include "UObject/EnumProperty.h"
#include "UObject/Script.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Searches only objects already in memory and loads nothing. The outer is null, so Path has to
	// be a complete object path, and the final false also accepts subclasses of UClass, such as
	// the generated class of a Blueprint.
	UClass* FindClassByPath(const FString& Path)
	{
		return Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *Path, false));
	}

	// Unlike FindClassByPath this may read a package from disk. LOAD_NoWarn keeps failed attempts
	// quiet, because ResolveClass tries paths that may not exist.
	UClass* LoadClassByPath(const FString& Path)
	{
		return StaticLoadClass(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn, nullptr);
	}

	// Gives "object:Actor" when the referenced type is known and plain "object" when the pointer
	// is null.
	FString NameOrBare(const TCHAR* Word, const UObject* Referenced)
	{
		return Referenced ? FString::Printf(TEXT("%s:%s"), Word, *Referenced->GetName()) : FString(Word);
	}
}

namespace InspectClassHelpers
{
	// Turns a short name, a script path or an asset path into a class, trying lookups in memory
	// before anything that loads. Returns null when every attempt misses, so callers must check
	// the result.
	UClass* ResolveClass(const FString& ClassName)
	{
		if (ClassName.IsEmpty()) { return nullptr; }
		if (ClassName.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase))
		{
			if (UClass* Found = FindClassByPath(ClassName)) { return Found; }
		}
		// Order matters: when two modules hold a class of the same short name, the earlier prefix
		// wins. "Actor" is found at once as /Script/Engine.Actor, while the closing FString()
		// tries the text as it was given.
		static const TArray<FString> Prefixes = {
			TEXT("/Script/Engine."), TEXT("/Script/CoreUObject."), TEXT("/Script/UMG."), TEXT("/Script/AIModule."),
			TEXT("/Script/NavigationSystem."), TEXT("/Script/PhysicsCore."), TEXT("/Script/GameplayAbilities."),
			TEXT("/Script/EnhancedInput."), TEXT("/Script/Niagara."), FString() };
		for (const FString& Prefix : Prefixes)
		{
			if (UClass* Found = FindClassByPath(Prefix + ClassName)) { return Found; }
		}
		// Reached only when nothing in memory matched, since from here on a lookup can cost a
		// package load.
		if (UClass* Loaded = LoadClassByPath(ClassName)) { return Loaded; }
		if (ClassName.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
		{
			if (ClassName.EndsWith(TEXT("_C"), ESearchCase::IgnoreCase))
			{
				if (UClass* Loaded = LoadClassByPath(ClassName)) { return Loaded; }
			}
			else
			{
				// A path without _C, such as /Game/BP_MyClass, names the Blueprint asset and not
				// its class, so the asset is loaded and its GeneratedClass returned. That pointer
				// can be null, hence the second check.
				UBlueprint* Blueprint = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *ClassName, nullptr, LOAD_NoWarn));
				if (Blueprint && Blueprint->GeneratedClass) { return Blueprint->GeneratedClass.Get(); }
				// Appending _C suits a path that includes the object name: /Game/BP_X.BP_X becomes
				// /Game/BP_X.BP_X_C, the name of the generated class.
				if (UClass* Loaded = LoadClassByPath(ClassName + TEXT("_C"))) { return Loaded; }
			}
		}
		// The last resort is a bare name search over loaded classes in all packages. NativeFirst
		// prefers a C++ class when a Blueprint class shares the name.
		return Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *ClassName, EFindFirstObjectOptions::NativeFirst, ELogVerbosity::NoLogging, nullptr));
	}

	// The first matching cast wins, so a derived property type must be tested before its base.
	// Containers call this method again for their inner types, and null or an unmatched kind gives
	// "unknown".
	FString PropertyToPinType(const FProperty* Property)
	{
		if (!Property) { return TEXT("unknown"); }
		if (CastField<FBoolProperty>(Property)) { return TEXT("bool"); }
		if (CastField<FByteProperty>(Property)) { return TEXT("byte"); }
		if (CastField<FIntProperty>(Property)) { return TEXT("int"); }
		if (CastField<FInt64Property>(Property)) { return TEXT("int64"); }
		if (CastField<FFloatProperty>(Property)) { return TEXT("float"); }
		if (CastField<FDoubleProperty>(Property)) { return TEXT("double"); }
		if (CastField<FStrProperty>(Property)) { return TEXT("string"); }
		if (CastField<FNameProperty>(Property)) { return TEXT("name"); }
		if (CastField<FTextProperty>(Property)) { return TEXT("text"); }
		// A class reference is also an object reference, so it is tested first.
		if (const FClassProperty* Class = CastField<FClassProperty>(Property)) { return NameOrBare(TEXT("class"), Class->MetaClass); }
		if (const FObjectProperty* Object = CastField<FObjectProperty>(Property)) { return NameOrBare(TEXT("object"), Object->PropertyClass); }
		if (const FSoftObjectProperty* Soft = CastField<FSoftObjectProperty>(Property)) { return NameOrBare(TEXT("softobject"), Soft->PropertyClass); }
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property)) { return NameOrBare(TEXT("struct"), Struct->Struct); }
		// Handles enums that are reflected as FEnumProperty; an enum held in an FByteProperty has
		// already returned "byte" above.
		if (const FEnumProperty* Enum = CastField<FEnumProperty>(Property)) { return NameOrBare(TEXT("enum"), Enum->GetEnum()); }
		// The inner type goes through the same mapping, so an array of actor references reads
		// "array<object:Actor>".
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { return FString::Printf(TEXT("array<%s>"), *PropertyToPinType(Array->Inner)); }
		if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { return FString::Printf(TEXT("set<%s>"), *PropertyToPinType(Set->ElementProp)); }
		if (const FMapProperty* Map = CastField<FMapProperty>(Property))
		{
			// A map from names to integers reads "map<name, int>".
			return FString::Printf(TEXT("map<%s, %s>"), *PropertyToPinType(Map->KeyProp), *PropertyToPinType(Map->ValueProp));
		}
		if (CastField<FDelegateProperty>(Property)) { return TEXT("delegate"); }
		// This is the common base of the inline and sparse multicast properties, so one test
		// covers both.
		if (CastField<FMulticastDelegateProperty>(Property)) { return TEXT("multicast_delegate"); }
		if (const FInterfaceProperty* Interface = CastField<FInterfaceProperty>(Property)) { return NameOrBare(TEXT("interface"), Interface->InterfaceClass); }
		return TEXT("unknown");
	}
}

namespace
{
	// Carries the request's narrowing options to both list methods. An empty Category or Query
	// places no restriction, and when both are set a field has to satisfy both.
	struct FInspectFilter
	{
		FString Category;
		FString Query;
		int32 Limit = 30;
		bool bIncludeInherited = false;

		// A template because FProperty and UFunction have no common base class here, yet both
		// offer GetName and GetMetaData.
		template <typename FieldType>
		bool Passes(const FieldType& Field) const
		{
			if (!Query.IsEmpty() && !Field.GetName().Contains(Query, ESearchCase::IgnoreCase)) { return false; }
			// A substring match is enough, so "movement" accepts the category "Character
			// Movement".
			return Category.IsEmpty() || Field.GetMetaData(TEXT("Category")).Contains(Category, ESearchCase::IgnoreCase);
		}
	};

	/** Absent or 0 gives 30; otherwise at most 100 and at least 1. */
	int32 EffectiveLimit(const FJsonObject& Body)
	{
		double Raw = 0.0;
		// The clamp comes before the cast because converting a double outside the int32 range is
		// undefined; one billion fits either way. The cast drops fractions, so 0.5 becomes 0 and
		// then gets the default.
		const int32 Requested = Body.TryGetNumberField(TEXT("limit"), Raw) ? static_cast<int32>(FMath::Clamp(Raw, -1.0e9, 1.0e9)) : 0;
		if (Requested == 0) { return 30; }
		// A request for 250 gives 100, and a request for -5 gives 1.
		return FMath::Max(FMath::Min(Requested, 100), 1);
	}

	// A tooltip of 201 characters is left out whole, not shortened, and an empty one adds no
	// field.
	void SetTooltip(FJsonObject& Entry, const FString& Tooltip)
	{
		if (Tooltip.Len() >= 1 && Tooltip.Len() <= 200) { Entry.SetStringField(TEXT("tooltip"), Tooltip); }
	}

	// Name and type are written for each property; category, flags and tooltip appear only when
	// they have content, so readers must treat those as optional.
	TSharedRef<FJsonObject> PropertyEntry(const FProperty& Property)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Property.GetName());
		Entry->SetStringField(TEXT("type"), InspectClassHelpers::PropertyToPinType(&Property));
		const FString& Category = Property.GetMetaData(TEXT("Category"));
		if (!Category.IsEmpty()) { Entry->SetStringField(TEXT("category"), Category); }
		TArray<TSharedPtr<FJsonValue>> Flags;
		// Each bit is tested independently, so a property with both CPF_Edit and
		// CPF_DisableEditOnInstance lists both words.
		const TPair<uint64, const TCHAR*> FlagWords[] = { { CPF_BlueprintReadOnly, TEXT("BlueprintReadOnly") }, { CPF_Edit, TEXT("EditAnywhere") },
			{ CPF_DisableEditOnInstance, TEXT("EditDefaultsOnly") }, { CPF_Net, TEXT("Replicated") } };
		for (const TPair<uint64, const TCHAR*>& Word : FlagWords)
		{
			if (Property.HasAnyPropertyFlags(Word.Key)) { Flags.Add(MakeShared<FJsonValueString>(Word.Value)); }
		}
		if (Flags.Num() > 0) { Entry->SetArrayField(TEXT("flags"), Flags); }
		SetTooltip(*Entry, Property.GetMetaData(TEXT("ToolTip")));
		return Entry;
	}

	TSharedRef<FJsonObject> ParameterEntry(const TCHAR* Name, const TCHAR* Direction, const FString& Type)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Name);
		Entry->SetStringField(TEXT("direction"), Direction);
		Entry->SetStringField(TEXT("type"), Type);
		return Entry;
	}

	// Describes a function much as its Blueprint node shows it, with execution pins first and
	// reflected parameters after. is_event and is_static are written only when true, whereas
	// is_pure is written either way.
	TSharedRef<FJsonObject> FunctionEntry(const UFunction& Function)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Function.GetName());
		const FString& Category = Function.GetMetaData(TEXT("Category"));
		if (!Category.IsEmpty()) { Entry->SetStringField(TEXT("category"), Category); }
		const bool bPure = Function.HasAnyFunctionFlags(FUNC_BlueprintPure);
		Entry->SetBoolField(TEXT("is_pure"), bPure);
		if (Function.HasAnyFunctionFlags(FUNC_BlueprintEvent)) { Entry->SetBoolField(TEXT("is_event"), true); }
		if (Function.HasAnyFunctionFlags(FUNC_Static)) { Entry->SetBoolField(TEXT("is_static"), true); }
		TArray<TSharedPtr<FJsonValue>> Parameters;
		// Execution pins are not reflected parameters, so they are added by hand; a pure function
		// has none.
		if (!bPure)
		{
			Parameters.Add(MakeShared<FJsonValueObject>(ParameterEntry(TEXT("execute"), TEXT("input"), TEXT("exec"))));
			Parameters.Add(MakeShared<FJsonValueObject>(ParameterEntry(TEXT("then"), TEXT("output"), TEXT("exec"))));
		}
		for (TFieldIterator<FProperty> It(&Function, EFieldIteratorFlags::ExcludeSuper); It; ++It)
		{
			const FProperty* Param = *It;
			const FString Type = InspectClassHelpers::PropertyToPinType(Param);
			// The return value must be tested first because it also carries CPF_OutParm; otherwise
			// it would be listed under its reflected name instead of "ReturnValue".
			if (Param->HasAnyPropertyFlags(CPF_ReturnParm)) { Parameters.Add(MakeShared<FJsonValueObject>(ParameterEntry(TEXT("ReturnValue"), TEXT("output"), Type))); }
			else if (Param->HasAnyPropertyFlags(CPF_OutParm)) { Parameters.Add(MakeShared<FJsonValueObject>(ParameterEntry(*Param->GetName(), TEXT("output"), Type))); }
			else { Parameters.Add(MakeShared<FJsonValueObject>(ParameterEntry(*Param->GetName(), TEXT("input"), Type))); }
		}
		Entry->SetArrayField(TEXT("parameters"), Parameters);
		SetTooltip(*Entry, Function.GetMetaData(TEXT("ToolTip")));
		return Entry;
	}

	/** Writes the list, its count and, when anything counted was not listed, the total and the truncation flag. */
	void WriteList(FJsonObject& Data, const FString& Key, const TArray<TSharedPtr<FJsonValue>>& Entries, int32 Total)
	{
		Data.SetArrayField(Key, Entries);
		Data.SetNumberField(Key + TEXT("_count"), Entries.Num());
		if (Entries.Num() < Total)
		{
			Data.SetNumberField(Key + TEXT("_total"), Total);
			Data.SetBoolField(Key + TEXT("_truncated"), true);
		}
	}

	void ListProperties(const UClass& Class, const FInspectFilter& Filter, FJsonObject& Data)
	{
		TArray<TSharedPtr<FJsonValue>> Entries;
		int32 Total = 0;
		const EFieldIteratorFlags::SuperClassFlags Supers = Filter.bIncludeInherited ? EFieldIteratorFlags::IncludeSuper : EFieldIteratorFlags::ExcludeSuper;
		// Deprecated properties are skipped by the iterator itself and so do not reach the total
		// either.
		for (TFieldIterator<FProperty> It(&Class, Supers, EFieldIteratorFlags::ExcludeDeprecated); It; ++It)
		{
			const FProperty& Property = **It;
			if (!Property.HasAnyPropertyFlags(CPF_BlueprintVisible)) { continue; }
			// Counted before the filter and the limit. With 40 visible properties of which 5
			// match, the answer has a count of 5, a total of 40 and the truncation flag.
			++Total;
			// The loop keeps going after the limit is reached so that Total stays complete.
			if (Filter.Passes(Property) && Entries.Num() < Filter.Limit) { Entries.Add(MakeShared<FJsonValueObject>(PropertyEntry(Property))); }
		}
		WriteList(Data, TEXT("properties"), Entries, Total);
	}

	void ListFunctions(const UClass& Class, const FInspectFilter& Filter, FJsonObject& Data)
	{
		TArray<TSharedPtr<FJsonValue>> Entries;
		int32 Total = 0;
		const EFieldIteratorFlags::SuperClassFlags Supers = Filter.bIncludeInherited ? EFieldIteratorFlags::IncludeSuper : EFieldIteratorFlags::ExcludeSuper;
		// Unlike the property list, this keeps deprecated functions. Functions of implemented
		// interfaces are excluded, and with inherited ones included an overridden function can
		// appear once for each class that declares it.
		for (TFieldIterator<UFunction> It(&Class, Supers, EFieldIteratorFlags::IncludeDeprecated, EFieldIteratorFlags::ExcludeInterfaces); It; ++It)
		{
			const UFunction& Function = **It;
			// Either flag is enough, so events that cannot be called are listed too. Functions
			// marked BlueprintInternalUseOnly are hidden from users in the editor and are not
			// counted.
			if (!Function.HasAnyFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintEvent) || Function.HasMetaData(TEXT("BlueprintInternalUseOnly"))) { continue; }
			++Total;
			if (Filter.Passes(Function) && Entries.Num() < Filter.Limit) { Entries.Add(MakeShared<FJsonValueObject>(FunctionEntry(Function))); }
		}
		WriteList(Data, TEXT("functions"), Entries, Total);
	}
}

// Returns true on every path, errors included, because the reply has already gone out through
// OnComplete and the request counts as handled.
bool FOrvaneAIModule::HandleInspectClass(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString ClassName = OrvaneAIStructureBatch::ReadString(*Body, TEXT("class_name"));
	FString FilterText = TEXT("all");
	// A failed read leaves the preset value alone, so a missing filter means "all";
	// include_inherited below relies on the same behaviour to stay false.
	Body->TryGetStringField(TEXT("filter"), FilterText);
	FInspectFilter Filter;
	Body->TryGetBoolField(TEXT("include_inherited"), Filter.bIncludeInherited);
	Filter.Category = OrvaneAIStructureBatch::ReadString(*Body, TEXT("category"));
	Filter.Query = OrvaneAIStructureBatch::ReadString(*Body, TEXT("query"));
	Filter.Limit = EffectiveLimit(*Body);

	// An empty class name also resolves to null and ends in CLASS_NOT_FOUND.
	const UClass* Class = InspectClassHelpers::ResolveClass(ClassName);
	if (!Class)
	{
		SendError(OnComplete, TEXT("CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve class: '%s'"), *ClassName),
			{ TEXT("Try the full path format: /Script/Engine.ClassName"), TEXT("For Blueprint classes, use the asset path: /Game/BP_MyClass"), TEXT("Use search_assets to find the asset first") });
		return true;
	}
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("class_name"), Class->GetName());
	Data->SetStringField(TEXT("full_path"), Class->GetPathName());
	// UObject has no superclass, so parent_class is absent for it.
	if (const UClass* Parent = Class->GetSuperClass()) { Data->SetStringField(TEXT("parent_class"), Parent->GetName()); }
	TArray<TSharedPtr<FJsonValue>> Interfaces;
	// Holds only the interfaces this class itself adds; those of its parents are not gathered,
	// whatever include_inherited says.
	for (const FImplementedInterface& Interface : Class->Interfaces)
	{
		if (Interface.Class) { Interfaces.Add(MakeShared<FJsonValueString>(Interface.Class->GetName())); }
	}
	if (Interfaces.Num() > 0) { Data->SetArrayField(TEXT("interfaces"), Interfaces); }
	// A filter word that matches none of the three still succeeds, with the class details but
	// neither list.
	const bool bAll = FilterText.Equals(TEXT("all"), ESearchCase::IgnoreCase);
	if (bAll || FilterText.Equals(TEXT("properties"), ESearchCase::IgnoreCase)) { ListProperties(*Class, Filter, *Data); }
	if (bAll || FilterText.Equals(TEXT("functions"), ESearchCase::IgnoreCase)) { ListFunctions(*Class, Filter, *Data); }
	SendSuccess(OnComplete, Data);
	return true;
}
