// The package writer as it was before the package text was written in one pass: the reference that the writer's
// output is held to, byte for byte (every package the tests save, and the side-by-side benchmark). It writes the
// same format with the same calls, only slowly: through an output device, lines split and indented again.
#pragma once

#include "CoreMinimal.h"
#include "PropertyText.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectHash.h"

#include <string>

namespace ReferencePackageText
{
	namespace Text = UE::CoreUObject::Private::PropertyText;

	struct FFlagText { EObjectFlags Flag; const TCHAR* Name; };
	// The table's order is the order of names in the output, so moving a row changes the bytes
	// written. A flag without a row here is left out silently.
	inline const FFlagText SavedFlags[] = {
		{ RF_Public, TEXT("Public") }, { RF_Standalone, TEXT("Standalone") }, { RF_Transactional, TEXT("Transactional") },
		{ RF_ArchetypeObject, TEXT("ArchetypeObject") }, { RF_DefaultSubObject, TEXT("DefaultSubObject") },
		{ RF_InheritableComponentTemplate, TEXT("InheritableComponentTemplate") }, { RF_DuplicateTransient, TEXT("DuplicateTransient") },
		{ RF_NonPIEDuplicateTransient, TEXT("NonPIEDuplicateTransient") }, { RF_TextExportTransient, TEXT("TextExportTransient") },
	};

	// RF_Public with RF_Standalone gives "Public|Standalone". If no listed flag is set the result
	// is empty, and WriteObject then leaves out the whole Flags= part.
	inline FString FlagsToText(EObjectFlags Flags)
	{
		FString Result;
		for (const FFlagText& Entry : SavedFlags)
		{
			if (Flags & Entry.Flag) { Result += (Result.IsEmpty() ? TEXT("") : TEXT("|")) + FString(Entry.Name); }
		}
		return Result;
	}

	// A name of letters, digits and underscores stays bare, such as Health_2, while "My Value" is
	// quoted for its space. Empty names are quoted, and so are names starting with
	// CustomProperties, which could otherwise be taken for a custom property line.
	inline FString PropertyNameText(const FString& Name)
	{
		bool bPlain = !Name.IsEmpty() && !Name.StartsWith(TEXT("CustomProperties"), ESearchCase::CaseSensitive);
		for (int32 Index = 0; Index < Name.Len() && bPlain; ++Index) { bPlain = FChar::IsAlnum(Name[Index]) || Name[Index] == TEXT('_'); }
		return bPlain ? Name : Text::QuoteString(Name);
	}

	// Use one instance for one Write call: the dependencies and the failure reason build up during
	// the walk and are not reset.
	class FPackageWriter
	{
	public:
		explicit FPackageWriter(UPackage* InPackage) : Package(InPackage) {}

		// The body is built first although it comes last in the text, because walking the objects
		// is what fills Dependencies and Unsaveable. On failure OutError holds the reason and
		// OutText is left as it was.
		bool Write(FString& OutText, FString& OutError)
		{
			TArray<UObject*> TopLevel = SavedChildren(Package);
			FString Body;
			for (UObject* Object : TopLevel) { WriteObject(Object, 0, Body); }
			if (!Unsaveable.IsEmpty())
			{
				OutError = Unsaveable;
				return false;
			}

			FString Result = FString(TEXT("StandInPackage 1")) + LINE_TERMINATOR;
			for (UObject* Object : TopLevel)
			{
				// Only public objects that are not class defaults get Asset and Tag lines; the
				// others still appear in the body.
				if (!Object->HasAnyFlags(RF_Public) || Object->HasAnyFlags(RF_ClassDefaultObject)) { continue; }
				Result += FString::Printf(TEXT("Asset Name=%s Class=%s"), *Text::QuoteString(Object->GetName()), *Object->GetClass()->GetPathName()) + LINE_TERMINATOR;
				TArray<UObject::FAssetRegistryTag> Tags;
				Object->GetAssetRegistryTags(Tags);
				for (const UObject::FAssetRegistryTag& Tag : Tags)
				{
					Result += FString::Printf(TEXT("Tag Asset=%s Name=%s Value=%s"), *Text::QuoteString(Object->GetName()), *Text::QuoteString(Tag.Name.ToString()),
						*Text::QuoteString(Tag.Value)) + LINE_TERMINATOR;
				}
			}
			for (const FName& Dependency : Dependencies) { Result += FString(TEXT("Dependency ")) + Dependency.ToString() + LINE_TERMINATOR; }
			Result += Body;
			OutText = MoveTemp(Result);
			return true;
		}

	private:
		UPackage* Package;
		// Kept without duplicates in the order first met, which is also the order of the
		// Dependency lines, so changing the walk changes the output.
		TArray<FName> Dependencies;
		// Empty as long as nothing prevents the save; otherwise the first reason found.
		FString Unsaveable;

		// Returns direct children only, since WriteObject recurses by itself. A transient child is
		// left out, and everything below it with it.
		static TArray<UObject*> SavedChildren(const UObject* Outer)
		{
			TArray<UObject*> Children;
			GetObjectsWithOuter(Outer, Children, false, RF_Transient);
			return Children;
		}

		void AddDependency(const UObject* Object)
		{
			if (!Object) { return; }
			// This runs before the package comparison, so a deleted object inside this same
			// package also stops the save.
			CheckSaveable(Object);
			UPackage* Other = Object->GetOutermost();
			if (Other != Package && Other != GetTransientPackage()) { Dependencies.AddUnique(Other->GetFName()); }
		}

		// A soft path is recorded by package name alone. The target is not looked up, so it need
		// not be loaded and cannot make the package unsaveable.
		void AddDependency(const FSoftObjectPath& Path)
		{
			if (!Path.IsNull() && Path.GetLongPackageFName() != Package->GetFName()) { Dependencies.AddUnique(Path.GetLongPackageFName()); }
		}

		void CheckSaveable(const UObject* Object)
		{
			// The first reason is kept; later ones do not replace it.
			if (!Unsaveable.IsEmpty()) { return; }
			if (Object->GetOutermost() == GetTransientPackage())
			{
				Unsaveable = FString::Printf(TEXT("it refers to the transient object %s"), *Object->GetPathName());
			}
			else if (Object->IsGarbage())
			{
				Unsaveable = FString::Printf(TEXT("it refers to the deleted object %s"), *Object->GetPathName());
			}
		}

		void CollectReferences(const FProperty* Property, const void* Value)
		{
			// This test must come before the FObjectPropertyBase one, because soft object
			// properties derive from that class too. There the value would be taken as an object
			// pointer, and an unloaded target would give null and lose its dependency.
			if (CastField<FSoftObjectProperty>(Property))
			{
				AddDependency(((const FSoftObjectPtr*)Value)->ToSoftObjectPath());
				return;
			}
			if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property)) { AddDependency(Object->GetObjectPropertyValue(Value)); return; }
			if (CastField<FInterfaceProperty>(Property)) { AddDependency(((const FScriptInterface*)Value)->GetObject()); return; }
			if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
			{
				for (FProperty* Member : Struct->Struct->StandInAllProperties)
				{
					// A member may be a fixed-size array, so each of its ArrayDim elements is
					// visited.
					for (int32 Index = 0; Index < Member->ArrayDim; ++Index) { CollectReferences(Member, Member->ContainerPtrToValuePtr<void>(Value, Index)); }
				}
				return;
			}
			if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
			{
				FScriptArrayHelper Helper(Array, Value);
				for (int32 Index = 0; Index < Helper.Num(); ++Index) { CollectReferences(Array->Inner, Helper.GetRawPtr(Index)); }
				return;
			}
			if (const FSetProperty* Set = CastField<FSetProperty>(Property))
			{
				FScriptSetHelper Helper(Set, Value);
				for (int32 Index = 0; Index < Helper.Num(); ++Index) { CollectReferences(Set->ElementProp, Helper.GetElementPtr(Index)); }
				return;
			}
			if (const FMapProperty* Map = CastField<FMapProperty>(Property))
			{
				FScriptMapHelper Helper(Map, Value);
				for (int32 Index = 0; Index < Helper.Num(); ++Index)
				{
					CollectReferences(Map->KeyProp, Helper.GetKeyPtr(Index));
					CollectReferences(Map->ValueProp, Helper.GetValuePtr(Index));
				}
			}
		}

		// Each level adds three spaces: at depth 1 the Begin and End lines are indented by three
		// and the property lines by six. Nested objects come ahead of the object's own properties,
		// and custom lines come last.
		void WriteObject(UObject* Object, int32 Depth, FString& Out)
		{
			FString Prefix;
			for (int32 Level = 0; Level < Depth; ++Level) { Prefix += TEXT("   "); }
			const FString Inner = Prefix + TEXT("   ");
			// The class counts as a dependency even when no property differs from its default.
			AddDependency(Object->GetClass());

			Out += FString::Printf(TEXT("%sBegin Object Class=%s Name=%s"), *Prefix, *Object->GetClass()->GetPathName(), *Text::QuoteString(Object->GetName()));
			const FString Flags = FlagsToText(Object->GetFlags());
			if (!Flags.IsEmpty()) { Out += TEXT(" Flags=") + Flags; }
			Out += LINE_TERMINATOR;

			for (UObject* Child : SavedChildren(Object)) { WriteObject(Child, Depth + 1, Out); }

			UObject* Archetype = Object->GetArchetype();
			UClass* Class = Object->GetClass();
			for (FProperty* Property : Class->StandInAllProperties)
			{
				if (Property->HasAnyPropertyFlags(CPF_Transient | CPF_SkipSerialization)) { continue; }
				// The archetype may be of a class that lacks this property, and reading the
				// property's offset there would reach memory that is not its own. In that case the
				// value is compared with null instead.
				const bool bArchetypeHasIt = Archetype && Property->GetOwnerStruct() && Archetype->GetClass()->IsChildOf(Property->GetOwnerStruct());
				// Elements of a fixed-size array are compared and written one by one. If only the
				// second of three differs, the single line Name(1)=value results.
				for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
				{
					const void* Value = Property->ContainerPtrToValuePtr<void>(Object, Index);
					const bool bSame = bArchetypeHasIt ? Property->Identical(Value, Property->ContainerPtrToValuePtr<void>(Archetype, Index), Text::PPF_StandInExactNumbers)
						: Property->Identical(Value, nullptr, Text::PPF_StandInExactNumbers);
					if (bSame) { continue; }
					FString ValueText;
					Property->ExportTextItem_Direct(ValueText, Value, nullptr, Object, Text::PPF_StandInExactNumbers);
					// References are collected only for values that are written, so one inherited
					// unchanged from the archetype adds no dependency.
					CollectReferences(Property, Value);
					Out += Inner + PropertyNameText(Property->GetName());
					if (Property->ArrayDim > 1) { Out += FString::Printf(TEXT("(%d)"), Index); }
					Out += TEXT("=") + ValueText + LINE_TERMINATOR;
				}
			}

			FStringOutputDevice Custom;
			// The indent passed is a number of spaces equal to the length of Inner, for example 6
			// at depth 1.
			Object->ExportCustomProperties(Custom, (uint32)(Depth + 1) * 3);
			if (!Custom.IsEmpty())
			{
				TArray<FString> Lines;
				Custom.ParseIntoArrayLines(Lines);
				// Leading white space is stripped before Inner is added, so the lines get the same
				// indent whatever the object wrote. Blank lines were already dropped by the split.
				for (const FString& Line : Lines) { Out += Inner + Line.TrimStart() + LINE_TERMINATOR; }
			}
			Out += Prefix + TEXT("End Object") + LINE_TERMINATOR;
		}
	};

	/** The package file's bytes (UTF-8) as the reference writes them; false with the reason when it cannot. */
	inline bool WritePackageBytes(UPackage* Package, std::string& OutBytes, FString& OutError)
	{
		FString Text;
		FPackageWriter Writer(Package);
		if (!Writer.Write(Text, OutError)) { return false; }
		// The length is counted in bytes after conversion and can exceed Text.Len(): one é becomes
		// two bytes.
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		OutBytes.assign(Utf8.Get(), (size_t)Utf8.Length());
		return true;
	}
}
