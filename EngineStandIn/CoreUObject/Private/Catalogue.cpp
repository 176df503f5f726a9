// The reflection catalogue: the engine's script types as data (Catalogue/*.json), made into real UClass,
// UScriptStruct, UEnum and UFunction objects at start-up.
//
// Catalogue.json lists the files in load order. Each file:
//   { "package": "/Script/Engine", "types": [ <entry>, ... ] }
// Entries (registration order is file order, then entry order):
//   { "kind": "enum", "name": "ECollisionChannel", "form": "regular" | "namespaced" | "enumclass",
//     "meta": {...}, "entries": [ { "name": "ECC_WorldStatic", "value": 0, "meta": {...} }, ... ] }
//     (namespaced and enum-class entries are written short and stored as "EName::Value"; "value" defaults to the
//     previous value + 1; the "<Prefix>_MAX" entry is added)
//   { "kind": "struct", "name": "Vector", "super": "...", "flags": [...], "meta": {...}, "properties": [...] }
//   { "kind": "class", "name": "Actor", "super": "Object", "flags": ["CLASS_Abstract", ...], "meta": {...},
//     "interfaces": [...], "properties": [...], "functions": [...],
//     "subobjects": [ { "name": "CollisionCylinder", "class": "CapsuleComponent", "property": "CapsuleComponent" } ],
//     "defaults": { "PropertyName": "<value text>", ... } }
//   { "kind": "delegate", "name": "ComponentHitSignature", "cpp": "FComponentHitSignature",
//     "multicast": true, "sparse": true, "params": [...] }
// Property: { "name", "type" (C++ type text), "flags": ["CPF_Edit", ...], "meta": {...}, "default": "<text>", "dim": N }
// Function: { "name", "flags": ["FUNC_..."], "meta": {...}, "params": [ { "name", "type", "flags", "default" } ],
//             "return": "<type>" } (parameters get CPF_Parm; "default" becomes "CPP_Default_<Param>" metadata)
// Flags may be written with or without their prefix. Supers, classes and types are named by short name
// (first registered wins) or full path. An unknown super or type stops the load with the entry's path.
#include "ObjectRegistry.h"
#include "StandIn/ObjectSystem.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"

#ifndef STANDIN_CATALOGUE_DIR
#define STANDIN_CATALOGUE_DIR ""
#endif

using namespace UE::CoreUObject::Private;

namespace
{
	struct FObjectSystemState
	{
		bool bInitialized = false;
		bool bStarting = false;
		FString CatalogueDir;
		int32 ProcessedStructRegistrations = 0;
		int32 ProcessedClassRegistrations = 0;
	};

	FObjectSystemState& State()
	{
		static FObjectSystemState Instance;
		return Instance;
	}

	// -----------------------------------------------------------------------------------------
	// Flag names

	struct FFlagName { const TCHAR* Name; uint64 Value; };

	const FFlagName PropertyFlagNames[] = {
		{ TEXT("CPF_Edit"), CPF_Edit }, { TEXT("CPF_ConstParm"), CPF_ConstParm }, { TEXT("CPF_BlueprintVisible"), CPF_BlueprintVisible },
		{ TEXT("CPF_ExportObject"), CPF_ExportObject }, { TEXT("CPF_BlueprintReadOnly"), CPF_BlueprintReadOnly }, { TEXT("CPF_Net"), CPF_Net },
		{ TEXT("CPF_EditFixedSize"), CPF_EditFixedSize }, { TEXT("CPF_Parm"), CPF_Parm }, { TEXT("CPF_OutParm"), CPF_OutParm },
		{ TEXT("CPF_ZeroConstructor"), CPF_ZeroConstructor }, { TEXT("CPF_ReturnParm"), CPF_ReturnParm },
		{ TEXT("CPF_DisableEditOnTemplate"), CPF_DisableEditOnTemplate }, { TEXT("CPF_NonNullable"), CPF_NonNullable },
		{ TEXT("CPF_Transient"), CPF_Transient }, { TEXT("CPF_Config"), CPF_Config }, { TEXT("CPF_RequiredParm"), CPF_RequiredParm },
		{ TEXT("CPF_DisableEditOnInstance"), CPF_DisableEditOnInstance }, { TEXT("CPF_EditConst"), CPF_EditConst },
		{ TEXT("CPF_GlobalConfig"), CPF_GlobalConfig }, { TEXT("CPF_InstancedReference"), CPF_InstancedReference },
		{ TEXT("CPF_DuplicateTransient"), CPF_DuplicateTransient }, { TEXT("CPF_SaveGame"), CPF_SaveGame }, { TEXT("CPF_NoClear"), CPF_NoClear },
		{ TEXT("CPF_ReferenceParm"), CPF_ReferenceParm }, { TEXT("CPF_BlueprintAssignable"), CPF_BlueprintAssignable },
		{ TEXT("CPF_Deprecated"), CPF_Deprecated }, { TEXT("CPF_IsPlainOldData"), CPF_IsPlainOldData }, { TEXT("CPF_RepSkip"), CPF_RepSkip },
		{ TEXT("CPF_RepNotify"), CPF_RepNotify }, { TEXT("CPF_Interp"), CPF_Interp }, { TEXT("CPF_NonTransactional"), CPF_NonTransactional },
		{ TEXT("CPF_EditorOnly"), CPF_EditorOnly }, { TEXT("CPF_NoDestructor"), CPF_NoDestructor }, { TEXT("CPF_AutoWeak"), CPF_AutoWeak },
		{ TEXT("CPF_ContainsInstancedReference"), CPF_ContainsInstancedReference }, { TEXT("CPF_AssetRegistrySearchable"), CPF_AssetRegistrySearchable },
		{ TEXT("CPF_SimpleDisplay"), CPF_SimpleDisplay }, { TEXT("CPF_AdvancedDisplay"), CPF_AdvancedDisplay }, { TEXT("CPF_Protected"), CPF_Protected },
		{ TEXT("CPF_BlueprintCallable"), CPF_BlueprintCallable }, { TEXT("CPF_BlueprintAuthorityOnly"), CPF_BlueprintAuthorityOnly },
		{ TEXT("CPF_TextExportTransient"), CPF_TextExportTransient }, { TEXT("CPF_NonPIEDuplicateTransient"), CPF_NonPIEDuplicateTransient },
		{ TEXT("CPF_ExposeOnSpawn"), CPF_ExposeOnSpawn }, { TEXT("CPF_PersistentInstance"), CPF_PersistentInstance },
		{ TEXT("CPF_UObjectWrapper"), CPF_UObjectWrapper }, { TEXT("CPF_HasGetValueTypeHash"), CPF_HasGetValueTypeHash },
		{ TEXT("CPF_NativeAccessSpecifierPublic"), CPF_NativeAccessSpecifierPublic }, { TEXT("CPF_NativeAccessSpecifierProtected"), CPF_NativeAccessSpecifierProtected },
		{ TEXT("CPF_NativeAccessSpecifierPrivate"), CPF_NativeAccessSpecifierPrivate }, { TEXT("CPF_SkipSerialization"), CPF_SkipSerialization },
		{ TEXT("CPF_TObjectPtr"), CPF_TObjectPtr },
	};

	const FFlagName FunctionFlagNames[] = {
		{ TEXT("FUNC_Final"), FUNC_Final }, { TEXT("FUNC_RequiredAPI"), FUNC_RequiredAPI }, { TEXT("FUNC_BlueprintAuthorityOnly"), FUNC_BlueprintAuthorityOnly },
		{ TEXT("FUNC_BlueprintCosmetic"), FUNC_BlueprintCosmetic }, { TEXT("FUNC_Net"), FUNC_Net }, { TEXT("FUNC_NetReliable"), FUNC_NetReliable },
		{ TEXT("FUNC_NetRequest"), FUNC_NetRequest }, { TEXT("FUNC_Exec"), FUNC_Exec }, { TEXT("FUNC_Native"), FUNC_Native }, { TEXT("FUNC_Event"), FUNC_Event },
		{ TEXT("FUNC_NetResponse"), FUNC_NetResponse }, { TEXT("FUNC_Static"), FUNC_Static }, { TEXT("FUNC_NetMulticast"), FUNC_NetMulticast },
		{ TEXT("FUNC_UbergraphFunction"), FUNC_UbergraphFunction }, { TEXT("FUNC_MulticastDelegate"), FUNC_MulticastDelegate },
		{ TEXT("FUNC_Public"), FUNC_Public }, { TEXT("FUNC_Private"), FUNC_Private }, { TEXT("FUNC_Protected"), FUNC_Protected },
		{ TEXT("FUNC_Delegate"), FUNC_Delegate }, { TEXT("FUNC_NetServer"), FUNC_NetServer }, { TEXT("FUNC_HasOutParms"), FUNC_HasOutParms },
		{ TEXT("FUNC_HasDefaults"), FUNC_HasDefaults }, { TEXT("FUNC_NetClient"), FUNC_NetClient }, { TEXT("FUNC_DLLImport"), FUNC_DLLImport },
		{ TEXT("FUNC_BlueprintCallable"), FUNC_BlueprintCallable }, { TEXT("FUNC_BlueprintEvent"), FUNC_BlueprintEvent },
		{ TEXT("FUNC_BlueprintPure"), FUNC_BlueprintPure }, { TEXT("FUNC_EditorOnly"), FUNC_EditorOnly }, { TEXT("FUNC_Const"), FUNC_Const },
		{ TEXT("FUNC_NetValidate"), FUNC_NetValidate },
	};

	const FFlagName ClassFlagNames[] = {
		{ TEXT("CLASS_Abstract"), CLASS_Abstract }, { TEXT("CLASS_DefaultConfig"), CLASS_DefaultConfig }, { TEXT("CLASS_Config"), CLASS_Config },
		{ TEXT("CLASS_Transient"), CLASS_Transient }, { TEXT("CLASS_Optional"), CLASS_Optional }, { TEXT("CLASS_MatchedSerializers"), CLASS_MatchedSerializers },
		{ TEXT("CLASS_ProjectUserConfig"), CLASS_ProjectUserConfig }, { TEXT("CLASS_Native"), CLASS_Native }, { TEXT("CLASS_NotPlaceable"), CLASS_NotPlaceable },
		{ TEXT("CLASS_PerObjectConfig"), CLASS_PerObjectConfig }, { TEXT("CLASS_EditInlineNew"), CLASS_EditInlineNew },
		{ TEXT("CLASS_CollapseCategories"), CLASS_CollapseCategories }, { TEXT("CLASS_Interface"), CLASS_Interface }, { TEXT("CLASS_Const"), CLASS_Const },
		{ TEXT("CLASS_CompiledFromBlueprint"), CLASS_CompiledFromBlueprint }, { TEXT("CLASS_MinimalAPI"), CLASS_MinimalAPI },
		{ TEXT("CLASS_RequiredAPI"), CLASS_RequiredAPI }, { TEXT("CLASS_DefaultToInstanced"), CLASS_DefaultToInstanced },
		{ TEXT("CLASS_HasInstancedReference"), CLASS_HasInstancedReference }, { TEXT("CLASS_Hidden"), CLASS_Hidden }, { TEXT("CLASS_Deprecated"), CLASS_Deprecated },
		{ TEXT("CLASS_HideDropDown"), CLASS_HideDropDown }, { TEXT("CLASS_GlobalUserConfig"), CLASS_GlobalUserConfig }, { TEXT("CLASS_Intrinsic"), CLASS_Intrinsic },
		{ TEXT("CLASS_Constructed"), CLASS_Constructed }, { TEXT("CLASS_ConfigDoNotCheckDefaults"), CLASS_ConfigDoNotCheckDefaults },
		{ TEXT("CLASS_NewerVersionExists"), CLASS_NewerVersionExists },
	};

	const FFlagName StructFlagNames[] = {
		{ TEXT("STRUCT_Atomic"), STRUCT_Atomic }, { TEXT("STRUCT_Immutable"), STRUCT_Immutable }, { TEXT("STRUCT_NoExport"), STRUCT_NoExport },
		{ TEXT("STRUCT_HasInstancedReference"), STRUCT_HasInstancedReference }, { TEXT("STRUCT_IsPlainOldData"), STRUCT_IsPlainOldData },
	};

	template <int32 N>
	bool ParseFlags(const TSharedPtr<FJsonObject>& Json, const TCHAR* Field, const FFlagName (&Table)[N], const TCHAR* Prefix, uint64& OutFlags, FString& OutError)
	{
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (!Json->TryGetArrayField(Field, Values)) { return true; }
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			FString Name = Value->AsString();
			if (!Name.StartsWith(Prefix, ESearchCase::CaseSensitive)) { Name = FString(Prefix) + Name; }
			bool bFound = false;
			for (const FFlagName& Entry : Table)
			{
				if (Name.Equals(Entry.Name, ESearchCase::CaseSensitive)) { OutFlags |= Entry.Value; bFound = true; break; }
			}
			if (!bFound) { OutError = FString::Printf(TEXT("unknown flag %s"), *Value->AsString()); return false; }
		}
		return true;
	}

	template <typename SetterType>
	void ReadMeta(const TSharedPtr<FJsonObject>& Json, SetterType Setter)
	{
		const TSharedPtr<FJsonObject>* Meta = nullptr;
		if (!Json->TryGetObjectField(TEXT("meta"), Meta) || !Meta->IsValid()) { return; }
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Pair : (*Meta)->Values)
		{
			if (Pair.Value.IsValid()) { Setter(FName(*Pair.Key), Pair.Value->AsString()); }
		}
	}

	// -----------------------------------------------------------------------------------------
	// Loader

	class FCatalogueLoader
	{
	public:
		bool Load(const TArray<TSharedPtr<FJsonObject>>& Documents, FString& OutError)
		{
			for (const TSharedPtr<FJsonObject>& Document : Documents)
			{
				if (!CollectEntries(Document, OutError)) { return false; }
			}
			for (FEntry& Entry : Entries) { if (!CreateShell(Entry, OutError)) { return false; } }
			for (FEntry& Entry : Entries) { if (!LinkSuper(Entry, OutError)) { return false; } }
			for (FEntry& Entry : Entries) { if (!FillMembers(Entry, OutError)) { return false; } }
			return true;
		}

	private:
		struct FEntry
		{
			TSharedPtr<FJsonObject> Json;
			FString Kind;
			FString Name;
			UPackage* Package = nullptr;
			UObject* Object = nullptr;
			FString Label() const { return Package ? Package->GetName() + TEXT(".") + Name : Name; }
		};
		TArray<FEntry> Entries;

		bool Fail(const FEntry& Entry, const FString& Reason, FString& OutError)
		{
			OutError = FString::Printf(TEXT("Catalogue entry %s: %s"), *Entry.Label(), *Reason);
			return false;
		}

		bool CollectEntries(const TSharedPtr<FJsonObject>& Document, FString& OutError)
		{
			FString PackageName;
			const TArray<TSharedPtr<FJsonValue>>* Types = nullptr;
			if (!Document.IsValid() || !Document->TryGetStringField(TEXT("package"), PackageName) || !PackageName.StartsWith(TEXT("/Script/"))
				|| !Document->TryGetArrayField(TEXT("types"), Types))
			{
				OutError = TEXT("Catalogue file needs a \"package\" under /Script/ and a \"types\" list");
				return false;
			}
			UPackage* Package = FObjectRegistry::Get().GetOrCreateScriptPackage(PackageName);
			for (const TSharedPtr<FJsonValue>& Value : *Types)
			{
				FEntry Entry;
				Entry.Json = Value->AsObject();
				Entry.Package = Package;
				if (!Entry.Json.IsValid() || !Entry.Json->TryGetStringField(TEXT("kind"), Entry.Kind) || !Entry.Json->TryGetStringField(TEXT("name"), Entry.Name) || Entry.Name.IsEmpty())
				{
					OutError = FString::Printf(TEXT("Catalogue file %s: an entry needs \"kind\" and \"name\""), *PackageName);
					return false;
				}
				Entries.Add(Entry);
			}
			return true;
		}

		template <typename T>
		T* Shell(FEntry& Entry, FName Name, bool& bOutExisted)
		{
			UObject* Existing = StaticFindObjectFast(nullptr, Entry.Package, Name);
			bOutExisted = Existing != nullptr;
			if (Existing) { return Cast<T>(Existing); }
			return FObjectRegistry::Get().NewTypeObject<T>(Entry.Package, Name, RF_Public | RF_Standalone | RF_MarkAsNative);
		}

		bool CreateShell(FEntry& Entry, FString& OutError)
		{
			bool bExisted = false;
			if (Entry.Kind == TEXT("enum"))
			{
				UEnum* Enum = Shell<UEnum>(Entry, FName(*Entry.Name), bExisted);
				if (!Enum || bExisted) { return Fail(Entry, TEXT("defined twice"), OutError); }
				Entry.Object = Enum;
				return FillEnum(Entry, Enum, OutError);
			}
			if (Entry.Kind == TEXT("struct"))
			{
				UScriptStruct* Struct = Shell<UScriptStruct>(Entry, FName(*Entry.Name), bExisted);
				if (!Struct || (bExisted && (Struct->ChildProperties || Struct->IsStandInLinked()))) { return Fail(Entry, TEXT("defined twice"), OutError); }
				Entry.Object = Struct;
				return true;
			}
			if (Entry.Kind == TEXT("class"))
			{
				UClass* Class = Shell<UClass>(Entry, FName(*Entry.Name), bExisted);
				if (!Class || (bExisted && (Class->ChildProperties || Class->Children || Class->IsStandInLinked()))) { return Fail(Entry, TEXT("defined twice"), OutError); }
				Entry.Object = Class;
				return true;
			}
			if (Entry.Kind == TEXT("delegate"))
			{
				const FName Name(*(Entry.Name + TEXT("__DelegateSignature")));
				const bool bSparse = Entry.Json->HasField(TEXT("sparse")) && Entry.Json->GetBoolField(TEXT("sparse"));
				UFunction* Signature = bSparse ? (UFunction*)Shell<USparseDelegateFunction>(Entry, Name, bExisted) : (UFunction*)Shell<UDelegateFunction>(Entry, Name, bExisted);
				if (!Signature || bExisted) { return Fail(Entry, TEXT("defined twice"), OutError); }
				const bool bMulticast = bSparse || (Entry.Json->HasField(TEXT("multicast")) && Entry.Json->GetBoolField(TEXT("multicast")));
				Signature->FunctionFlags = FUNC_Public | FUNC_Delegate | (bMulticast ? FUNC_MulticastDelegate : FUNC_None);
				FString CppName = FString(TEXT("F")) + Entry.Name;
				Entry.Json->TryGetStringField(TEXT("cpp"), CppName);
				RegisterDelegateTypeName(CppName, Signature);
				Entry.Object = Signature;
				return true;
			}
			return Fail(Entry, FString::Printf(TEXT("unknown kind %s"), *Entry.Kind), OutError);
		}

		bool FillEnum(FEntry& Entry, UEnum* Enum, FString& OutError)
		{
			FString Form = TEXT("regular");
			Entry.Json->TryGetStringField(TEXT("form"), Form);
			const UEnum::ECppForm CppForm = Form == TEXT("enumclass") ? UEnum::ECppForm::EnumClass : Form == TEXT("namespaced") ? UEnum::ECppForm::Namespaced : UEnum::ECppForm::Regular;
			if (CppForm == UEnum::ECppForm::Regular && Form != TEXT("regular")) { return Fail(Entry, FString::Printf(TEXT("unknown enum form %s"), *Form), OutError); }
			const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
			if (!Entry.Json->TryGetArrayField(TEXT("entries"), Items)) { return Fail(Entry, TEXT("an enum needs \"entries\""), OutError); }
			TArray<TPair<FName, int64>> Names;
			TArray<TSharedPtr<FJsonObject>> ItemObjects;
			int64 Next = 0;
			for (const TSharedPtr<FJsonValue>& Item : *Items)
			{
				TSharedPtr<FJsonObject> Object = Item->AsObject();
				FString ItemName;
				if (!Object.IsValid() || !Object->TryGetStringField(TEXT("name"), ItemName)) { return Fail(Entry, TEXT("an enum entry needs a \"name\""), OutError); }
				int64 Value = Next;
				Object->TryGetNumberField(TEXT("value"), Value);
				Next = Value + 1;
				const FString Stored = CppForm == UEnum::ECppForm::Regular ? ItemName : Entry.Name + TEXT("::") + ItemName;
				Names.Add(TPair<FName, int64>(FName(*Stored), Value));
				ItemObjects.Add(Object);
			}
			Enum->SetEnums(Names, CppForm);
			Enum->CppType = CppForm == UEnum::ECppForm::Namespaced ? Entry.Name + TEXT("::Type") : Entry.Name;
			ReadMeta(Entry.Json, [Enum](FName Key, const FString& Value) { Enum->SetMetaData(*Key.ToString(), *Value); });
			for (int32 Index = 0; Index < ItemObjects.Num(); ++Index)
			{
				ReadMeta(ItemObjects[Index], [Enum, Index](FName Key, const FString& Value) { Enum->SetMetaData(*Key.ToString(), *Value, Index); });
			}
			return true;
		}

		UStruct* ResolveStructType(UClass* TypeClass, const FString& Name)
		{
			if (Name.StartsWith(TEXT("/"))) { return (UStruct*)StaticFindObject(TypeClass, nullptr, *Name); }
			if (UObject* Found = FindTypeByShortName(TypeClass, Name)) { return (UStruct*)Found; }
			if (Name.Len() > 1 && FChar::IsUpper(Name[1])) { return (UStruct*)FindTypeByShortName(TypeClass, Name.RightChop(1)); }
			return nullptr;
		}

		bool LinkSuper(FEntry& Entry, FString& OutError)
		{
			FString Error;
			if (Entry.Kind == TEXT("struct"))
			{
				UScriptStruct* Struct = (UScriptStruct*)Entry.Object;
				uint64 Flags = 0;
				if (!ParseFlags(Entry.Json, TEXT("flags"), StructFlagNames, TEXT("STRUCT_"), Flags, Error)) { return Fail(Entry, Error, OutError); }
				Struct->StructFlags |= (EStructFlags)Flags;
				FString SuperName;
				if (Entry.Json->TryGetStringField(TEXT("super"), SuperName) && !SuperName.IsEmpty())
				{
					UStruct* Super = ResolveStructType(UScriptStruct::StaticClass(), SuperName);
					if (!Super) { return Fail(Entry, FString::Printf(TEXT("unknown super %s"), *SuperName), OutError); }
					Struct->SetSuperStruct(Super);
				}
				ReadMeta(Entry.Json, [Struct](FName Key, const FString& Value) { Struct->SetMetaData(Key, Value); });
				return true;
			}
			if (Entry.Kind != TEXT("class")) { return true; }
			UClass* Class = (UClass*)Entry.Object;
			uint64 Flags = 0;
			if (!ParseFlags(Entry.Json, TEXT("flags"), ClassFlagNames, TEXT("CLASS_"), Flags, Error)) { return Fail(Entry, Error, OutError); }
			FString SuperName;
			const bool bIsRoot = Class == UObject::StaticClass();
			if (!bIsRoot)
			{
				if (!Entry.Json->TryGetStringField(TEXT("super"), SuperName) || SuperName.IsEmpty()) { return Fail(Entry, TEXT("a class needs a \"super\""), OutError); }
				UClass* Super = (UClass*)ResolveStructType(UClass::StaticClass(), SuperName);
				if (!Super) { return Fail(Entry, FString::Printf(TEXT("unknown super %s"), *SuperName), OutError); }
				if (Class->GetSuperClass() && Class->GetSuperClass() != Super)
				{
					return Fail(Entry, FString::Printf(TEXT("super %s differs from the native class's %s"), *SuperName, *Class->GetSuperClass()->GetName()), OutError);
				}
				Class->SetSuperStruct(Super);
				Class->ClassFlags |= Super->ClassFlags & CLASS_Inherit;
				Class->ClassCastFlags |= Super->ClassCastFlags;
			}
			Class->ClassFlags |= (EClassFlags)Flags | CLASS_Native;
			ReadMeta(Entry.Json, [Class](FName Key, const FString& Value) { Class->SetMetaData(Key, Value); });
			const TArray<TSharedPtr<FJsonValue>>* Interfaces = nullptr;
			if (Entry.Json->TryGetArrayField(TEXT("interfaces"), Interfaces))
			{
				for (const TSharedPtr<FJsonValue>& Value : *Interfaces)
				{
					UClass* Interface = (UClass*)ResolveStructType(UClass::StaticClass(), Value->AsString());
					if (!Interface) { return Fail(Entry, FString::Printf(TEXT("unknown interface %s"), *Value->AsString()), OutError); }
					Class->Interfaces.Add(FImplementedInterface(Interface, 0, false));
				}
			}
			return true;
		}

		bool AddProperties(FEntry& Entry, UStruct* Struct, FString& OutError)
		{
			const TArray<TSharedPtr<FJsonValue>>* Properties = nullptr;
			if (!Entry.Json->TryGetArrayField(TEXT("properties"), Properties)) { return true; }
			for (const TSharedPtr<FJsonValue>& Value : *Properties)
			{
				FProperty* Property = MakeProperty(Entry, Struct, Value->AsObject(), CPF_None, OutError);
				if (!Property) { return false; }
				Struct->AddCppProperty(Property);
				FString Default;
				if (Value->AsObject()->TryGetStringField(TEXT("default"), Default))
				{
					Struct->StandInDefaultValues.Add(TPair<FName, FString>(Property->GetFName(), Default));
				}
			}
			return true;
		}

		FProperty* MakeProperty(FEntry& Entry, FFieldVariant Owner, const TSharedPtr<FJsonObject>& Json, EPropertyFlags ExtraFlags, FString& OutError)
		{
			FString Name, Type, Error;
			if (!Json.IsValid() || !Json->TryGetStringField(TEXT("name"), Name) || !Json->TryGetStringField(TEXT("type"), Type))
			{
				Fail(Entry, TEXT("a property needs \"name\" and \"type\""), OutError);
				return nullptr;
			}
			uint64 Flags = ExtraFlags;
			if (!ParseFlags(Json, TEXT("flags"), PropertyFlagNames, TEXT("CPF_"), Flags, Error)) { Fail(Entry, Name + TEXT(": ") + Error, OutError); return nullptr; }
			FProperty* Property = CreatePropertyFromTypeText(Owner, FName(*Name), Type, (EPropertyFlags)Flags, Error);
			if (!Property) { Fail(Entry, Name + TEXT(": ") + Error, OutError); return nullptr; }
			int32 Dim = 1;
			if (Json->TryGetNumberField(TEXT("dim"), Dim) && Dim > 1) { Property->ArrayDim = Dim; }
			ReadMeta(Json, [Property](FName Key, const FString& Value) { Property->SetMetaData(Key, Value); });
			return Property;
		}

		bool AddParameters(FEntry& Entry, UFunction* Function, const TSharedPtr<FJsonObject>& Json, FString& OutError)
		{
			const TArray<TSharedPtr<FJsonValue>>* Params = nullptr;
			if (Json->TryGetArrayField(TEXT("params"), Params))
			{
				for (const TSharedPtr<FJsonValue>& Value : *Params)
				{
					FProperty* Param = MakeProperty(Entry, Function, Value->AsObject(), CPF_Parm, OutError);
					if (!Param) { return false; }
					Function->AddCppProperty(Param);
					FString Default;
					if (Value->AsObject()->TryGetStringField(TEXT("default"), Default))
					{
						Function->SetMetaData(FName(*(FString(TEXT("CPP_Default_")) + Param->GetName())), Default);
						Function->FunctionFlags |= FUNC_HasDefaults;
					}
					if (Param->HasAnyPropertyFlags(CPF_OutParm) && !Param->HasAnyPropertyFlags(CPF_ReferenceParm | CPF_ConstParm)) { Function->FunctionFlags |= FUNC_HasOutParms; }
				}
			}
			FString ReturnType;
			if (Json->TryGetStringField(TEXT("return"), ReturnType) && !ReturnType.IsEmpty() && ReturnType != TEXT("void"))
			{
				FString Error;
				FProperty* Return = CreatePropertyFromTypeText(Function, FName(TEXT("ReturnValue")), ReturnType, CPF_Parm | CPF_OutParm | CPF_ReturnParm, Error);
				if (!Return) { return Fail(Entry, Function->GetName() + TEXT(" return: ") + Error, OutError); }
				Function->AddCppProperty(Return);
			}
			return true;
		}

		bool FillMembers(FEntry& Entry, FString& OutError)
		{
			if (Entry.Kind == TEXT("struct")) { return AddProperties(Entry, (UStruct*)Entry.Object, OutError); }
			if (Entry.Kind == TEXT("delegate")) { return AddParameters(Entry, (UFunction*)Entry.Object, Entry.Json, OutError); }
			if (Entry.Kind != TEXT("class")) { return true; }
			UClass* Class = (UClass*)Entry.Object;
			if (!AddProperties(Entry, Class, OutError)) { return false; }

			const TArray<TSharedPtr<FJsonValue>>* Functions = nullptr;
			if (Entry.Json->TryGetArrayField(TEXT("functions"), Functions))
			{
				for (const TSharedPtr<FJsonValue>& Value : *Functions)
				{
					TSharedPtr<FJsonObject> Json = Value->AsObject();
					FString Name, Error;
					if (!Json.IsValid() || !Json->TryGetStringField(TEXT("name"), Name)) { return Fail(Entry, TEXT("a function needs a \"name\""), OutError); }
					uint64 Flags = 0;
					if (!ParseFlags(Json, TEXT("flags"), FunctionFlagNames, TEXT("FUNC_"), Flags, Error)) { return Fail(Entry, Name + TEXT(": ") + Error, OutError); }
					UFunction* Function = FObjectRegistry::Get().NewTypeObject<UFunction>(Class, FName(*Name), RF_Public | RF_MarkAsNative);
					Function->FunctionFlags = (EFunctionFlags)Flags;
					ReadMeta(Json, [Function](FName Key, const FString& Meta) { Function->SetMetaData(Key, Meta); });
					if (!AddParameters(Entry, Function, Json, OutError)) { return false; }
					Class->AddChildField(Function);
					Class->AddFunctionToFunctionMap(Function, Function->GetFName());
				}
			}

			const TArray<TSharedPtr<FJsonValue>>* Subobjects = nullptr;
			if (Entry.Json->TryGetArrayField(TEXT("subobjects"), Subobjects))
			{
				for (const TSharedPtr<FJsonValue>& Value : *Subobjects)
				{
					TSharedPtr<FJsonObject> Json = Value->AsObject();
					FString Name, ClassName, PropertyName;
					if (!Json.IsValid() || !Json->TryGetStringField(TEXT("name"), Name) || !Json->TryGetStringField(TEXT("class"), ClassName))
					{
						return Fail(Entry, TEXT("a sub-object needs \"name\" and \"class\""), OutError);
					}
					UClass* SubobjectClass = (UClass*)ResolveStructType(UClass::StaticClass(), ClassName);
					if (!SubobjectClass) { return Fail(Entry, FString::Printf(TEXT("unknown sub-object class %s"), *ClassName), OutError); }
					Json->TryGetStringField(TEXT("property"), PropertyName);
					UClass::FStandInSubobjectDecl Decl;
					Decl.Name = FName(*Name);
					Decl.Class = SubobjectClass;
					Decl.PropertyName = PropertyName.IsEmpty() ? FName() : FName(*PropertyName);
					Class->StandInDefaultSubobjects.Add(Decl);
				}
			}

			const TSharedPtr<FJsonObject>* Defaults = nullptr;
			if (Entry.Json->TryGetObjectField(TEXT("defaults"), Defaults) && Defaults->IsValid())
			{
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Pair : (*Defaults)->Values)
				{
					Class->StandInDefaultValues.Add(TPair<FName, FString>(FName(*Pair.Key), Pair.Value->AsString()));
				}
			}
			return true;
		}
	};

	bool ParseDocument(const FString& Text, TSharedPtr<FJsonObject>& OutDocument)
	{
		return FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), OutDocument) && OutDocument.IsValid();
	}

	/** The types every process has, whether or not a catalogue names them. */
	void TouchCoreTypes()
	{
		UObject::StaticClass();
		UField::StaticClass();
		UStruct::StaticClass();
		UScriptStruct::StaticClass();
		UClass::StaticClass();
		UFunction::StaticClass();
		UDelegateFunction::StaticClass();
		USparseDelegateFunction::StaticClass();
		UEnum::StaticClass();
		UPackage::StaticClass();
		UInterface::StaticClass();
	}
}

namespace UE::CoreUObject::Private
{
	void EnsureObjectSystem()
	{
		if (!State().bInitialized && !State().bStarting) { UE::StandIn::InitializeObjectSystem(); }
	}

	bool IsObjectSystemStarting() { return State().bStarting; }
}

void ProcessNewlyLoadedUObjects(FName, bool bCanProcessNewlyLoadedObjects)
{
	using namespace UE::CoreUObject::Private;
	FObjectSystemState& S = State();
	if (!S.bInitialized || !bCanProcessNewlyLoadedObjects) { return; }
	check(IsInGameThread());
	// Indexes, not iterators: making a type may run code of a library that registers nothing new, but the
	// lists must not be walked while they could grow.
	const TArray<FNativeStructRegistration*>& Structs = FObjectRegistry::StructRegistrations();
	for (; S.ProcessedStructRegistrations < Structs.Num(); ++S.ProcessedStructRegistrations) { Structs[S.ProcessedStructRegistrations]->GetStruct(); }
	const TArray<FNativeClassRegistration*>& Classes = FObjectRegistry::ClassRegistrations();
	for (; S.ProcessedClassRegistrations < Classes.Num(); ++S.ProcessedClassRegistrations) { Classes[S.ProcessedClassRegistrations]->GetClass(); }
}

namespace UE::StandIn
{
	void InitializeObjectSystem()
	{
		check(IsInGameThread());
		FObjectSystemState& S = State();
		if (S.bInitialized || S.bStarting) { return; }
		S.bStarting = true;
		TouchCoreTypes();

		const FString Dir = GetCatalogueDir();
		FString ManifestText;
		TSharedPtr<FJsonObject> Manifest;
		const TArray<TSharedPtr<FJsonValue>>* Files = nullptr;
		checkf(FFileHelper::LoadFileToString(ManifestText, *(Dir / TEXT("Catalogue.json"))) && ParseDocument(ManifestText, Manifest) && Manifest->TryGetArrayField(TEXT("files"), Files),
			TEXT("The reflection catalogue's Catalogue.json is missing or malformed in %s"), *Dir);
		TArray<TSharedPtr<FJsonObject>> Documents;
		for (const TSharedPtr<FJsonValue>& File : *Files)
		{
			FString Text;
			TSharedPtr<FJsonObject> Document;
			checkf(FFileHelper::LoadFileToString(Text, *(Dir / File->AsString())) && ParseDocument(Text, Document),
				TEXT("Catalogue file %s is missing or not JSON"), *File->AsString());
			Documents.Add(Document);
		}
		FCatalogueLoader Loader;
		FString Error;
		checkf(Loader.Load(Documents, Error), TEXT("%s"), *Error);
		S.bStarting = false;
		S.bInitialized = true;
		// Native types exist as soon as their library is loaded, so they can be found by name before their first
		// use (a package or a pasted node names its class); libraries loaded later are processed at their load.
		ProcessNewlyLoadedUObjects();
		FModuleManager::Get().OnProcessLoadedObjectsCallback().AddLambda([](FName ModuleName, bool bCanProcess) { ProcessNewlyLoadedUObjects(ModuleName, bCanProcess); });
		UE_LOG(LogUObjectGlobals, Log, TEXT("Reflection catalogue loaded from %s (%d files)"), *Dir, Files->Num());
	}

	bool IsObjectSystemInitialized() { return State().bInitialized; }

	TArray<FString> GetNativeTypeRegistrationPaths()
	{
		TArray<FString> Paths;
		for (const FNativeStructRegistration* Registration : FObjectRegistry::StructRegistrations()) { Paths.Add(Registration->PathName); }
		for (const FNativeClassRegistration* Registration : FObjectRegistry::ClassRegistrations()) { Paths.Add(Registration->PathName); }
		return Paths;
	}

	void SetCatalogueDir(const FString& Dir) { State().CatalogueDir = Dir; }

	FString GetCatalogueDir()
	{
		return State().CatalogueDir.IsEmpty() ? FString(TEXT(STANDIN_CATALOGUE_DIR)) : State().CatalogueDir;
	}

	bool LoadCatalogueText(const FString& JsonText, FString* OutError)
	{
		check(IsInGameThread());
		EnsureObjectSystem();
		TSharedPtr<FJsonObject> Document;
		FString Error;
		if (!ParseDocument(JsonText, Document))
		{
			if (OutError) { *OutError = TEXT("Catalogue text is not a JSON object"); }
			return false;
		}
		FCatalogueLoader Loader;
		if (!Loader.Load({ Document }, Error))
		{
			if (OutError) { *OutError = Error; }
			return false;
		}
		return true;
	}

	bool LoadCatalogueFile(const FString& Filename, FString* OutError)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Filename))
		{
			if (OutError) { *OutError = FString::Printf(TEXT("Cannot read %s"), *Filename); }
			return false;
		}
		return LoadCatalogueText(Text, OutError);
	}
}
