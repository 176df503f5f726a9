// The stand-in's package files: a readable, diffable text form of a package's object tree.
//
//   StandInPackage 1
//   Asset Name="BP_Door" Class=/Script/Engine.Blueprint
//   Tag Asset="BP_Door" Name="ParentClass" Value="/Script/CoreUObject.Class'/Script/Engine.Actor'"
//   Dependency /Script/Engine
//   Begin Object Class=/Script/Engine.Blueprint Name="BP_Door" Flags=Public|Standalone|Transactional
//      Begin Object Class=/Script/Engine.EdGraph Name="EventGraph" Flags=Transactional
//         ...
//      End Object
//      ParentClass=/Script/CoreUObject.Class'/Script/Engine.Actor'
//      CustomProperties ...
//   End Object
//
// An object writes the properties whose values differ from its archetype's (the others come back from the
// archetype when the package loads). Loading makes every object first, then reads values, so references inside
// the package resolve whatever their order; references to other packages load them. A class default object
// whose class is made while the package loads (a Blueprint's generated class) is read once everything loaded.
// A package that refers to a transient or deleted object is not written: its file would not load back whole.
// What a file holds reads back as it was: numbers bit for bit (the exports' "%f" where that is exact, else the
// shortest exact text), references to objects whose names hold quotes, commas, brackets, blanks or line breaks
// quoted, and property names other than identifiers quoted at the start of their line.
#include "ObjectRegistry.h"
#include "PropertyText.h"
#include "StandIn/PackageFile.h"
#include "Misc/FileHelper.h"

using namespace UE::CoreUObject::Private;
namespace Text = UE::CoreUObject::Private::PropertyText;

namespace
{
	const TCHAR* const FileMagic = TEXT("StandInPackage 1");
	const TCHAR* const Indent = TEXT("   ");

	struct FFlagText { EObjectFlags Flag; const TCHAR* Name; };
	const FFlagText SavedFlags[] = {
		{ RF_Public, TEXT("Public") }, { RF_Standalone, TEXT("Standalone") }, { RF_Transactional, TEXT("Transactional") },
		{ RF_ArchetypeObject, TEXT("ArchetypeObject") }, { RF_DefaultSubObject, TEXT("DefaultSubObject") },
		{ RF_InheritableComponentTemplate, TEXT("InheritableComponentTemplate") }, { RF_DuplicateTransient, TEXT("DuplicateTransient") },
		{ RF_NonPIEDuplicateTransient, TEXT("NonPIEDuplicateTransient") }, { RF_TextExportTransient, TEXT("TextExportTransient") },
	};

	FString FlagsToText(EObjectFlags Flags)
	{
		FString Result;
		for (const FFlagText& Entry : SavedFlags)
		{
			if (Flags & Entry.Flag) { Result += (Result.IsEmpty() ? TEXT("") : TEXT("|")) + FString(Entry.Name); }
		}
		return Result;
	}

	EObjectFlags FlagsFromText(const FString& InText)
	{
		EObjectFlags Flags = RF_NoFlags;
		TArray<FString> Names;
		InText.ParseIntoArray(Names, TEXT("|"));
		for (const FString& Name : Names)
		{
			for (const FFlagText& Entry : SavedFlags) { if (Name.Equals(Entry.Name)) { Flags |= Entry.Flag; } }
		}
		return Flags;
	}

	/** A property's name at the start of its line: bare when it is a plain identifier (as every engine name is),
	 *  else quoted, so that a name holding '=', a bracket, a quote or a line break still reads back as one name. */
	FString PropertyNameText(const FString& Name)
	{
		bool bPlain = !Name.IsEmpty() && !Name.StartsWith(TEXT("CustomProperties"), ESearchCase::CaseSensitive);
		for (int32 Index = 0; Index < Name.Len() && bPlain; ++Index) { bPlain = FChar::IsAlnum(Name[Index]) || Name[Index] == TEXT('_'); }
		return bPlain ? Name : Text::QuoteString(Name);
	}

	/** The name, element index and start of the value of a "Name=Value" or "Name(Index)=Value" line (the name
	 *  bare or quoted); false for a line of neither form. */
	bool ReadPropertyLine(const FString& Line, FString& OutName, int32& OutIndex, const TCHAR*& OutValue)
	{
		const TCHAR* Cursor = *Line;
		OutIndex = 0;
		if (*Cursor == TEXT('"'))
		{
			Cursor = Text::ReadQuotedString(Cursor, OutName);
			if (!Cursor) { return false; }
		}
		else
		{
			const TCHAR* Start = Cursor;
			while (*Cursor && *Cursor != TEXT('=') && *Cursor != TEXT('(')) { ++Cursor; }
			OutName = FString((int32)(Cursor - Start), Start).TrimEnd();
		}
		if (*Cursor == TEXT('('))
		{
			OutIndex = FCString::Atoi(Cursor + 1);
			while (*Cursor && *Cursor != TEXT(')')) { ++Cursor; }
			if (*Cursor) { ++Cursor; }
		}
		Cursor = Text::SkipWhitespace(Cursor);
		if (*Cursor != TEXT('=')) { return false; }
		OutValue = Cursor + 1;
		return true;
	}

	// -----------------------------------------------------------------------------------------
	// Writing

	class FPackageWriter
	{
	public:
		explicit FPackageWriter(UPackage* InPackage) : Package(InPackage) {}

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

			FString Result = FString(FileMagic) + LINE_TERMINATOR;
			for (UObject* Object : TopLevel)
			{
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
		TArray<FName> Dependencies;
		/** Why the package cannot be written (the first reference that would not load back), or empty. */
		FString Unsaveable;

		static TArray<UObject*> SavedChildren(const UObject* Outer)
		{
			TArray<UObject*> Children;
			GetObjectsWithOuter(Outer, Children, false, RF_Transient);
			return Children;
		}

		void AddDependency(const UObject* Object)
		{
			if (!Object) { return; }
			CheckSaveable(Object);
			UPackage* Other = Object->GetOutermost();
			if (Other != Package && Other != GetTransientPackage()) { Dependencies.AddUnique(Other->GetFName()); }
		}

		void AddDependency(const FSoftObjectPath& Path)
		{
			if (!Path.IsNull() && Path.GetLongPackageFName() != Package->GetFName()) { Dependencies.AddUnique(Path.GetLongPackageFName()); }
		}

		/** A transient object (a class retired by a compile) or a deleted one has no file: the reference would not load. */
		void CheckSaveable(const UObject* Object)
		{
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

		/** Packages a value refers to, in order of appearance. */
		void CollectReferences(const FProperty* Property, const void* Value)
		{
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

		void WriteObject(UObject* Object, int32 Depth, FString& Out)
		{
			FString Prefix;
			for (int32 Level = 0; Level < Depth; ++Level) { Prefix += Indent; }
			const FString Inner = Prefix + Indent;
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
				const bool bArchetypeHasIt = Archetype && Property->GetOwnerStruct() && Archetype->GetClass()->IsChildOf(Property->GetOwnerStruct());
				for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
				{
					const void* Value = Property->ContainerPtrToValuePtr<void>(Object, Index);
					const bool bSame = bArchetypeHasIt ? Property->Identical(Value, Property->ContainerPtrToValuePtr<void>(Archetype, Index), Text::PPF_StandInExactNumbers)
						: Property->Identical(Value, nullptr, Text::PPF_StandInExactNumbers);
					if (bSame) { continue; }
					FString ValueText;
					Property->ExportTextItem_Direct(ValueText, Value, nullptr, Object, Text::PPF_StandInExactNumbers);
					CollectReferences(Property, Value);
					Out += Inner + PropertyNameText(Property->GetName());
					if (Property->ArrayDim > 1) { Out += FString::Printf(TEXT("(%d)"), Index); }
					Out += TEXT("=") + ValueText + LINE_TERMINATOR;
				}
			}

			FStringOutputDevice Custom;
			Object->ExportCustomProperties(Custom, (uint32)(Depth + 1) * 3);
			if (!Custom.IsEmpty())
			{
				TArray<FString> Lines;
				Custom.ParseIntoArrayLines(Lines);
				for (const FString& Line : Lines) { Out += Inner + Line.TrimStart() + LINE_TERMINATOR; }
			}
			Out += Prefix + TEXT("End Object") + LINE_TERMINATOR;
		}
	};

	// -----------------------------------------------------------------------------------------
	// Reading

	struct FObjectBlock
	{
		FString ClassPath;
		FString Name;
		EObjectFlags Flags = RF_NoFlags;
		TArray<FString> PropertyLines;
		TArray<FString> CustomLines;
		TArray<FObjectBlock> Children;
		UObject* Object = nullptr;
	};

	/** Reads Key=Value pairs of a "Begin Object" line (values quoted or up to a blank). */
	TMap<FString, FString> ReadAttributes(const FString& Line)
	{
		TMap<FString, FString> Result;
		const TCHAR* Cursor = *Line;
		while (*Cursor)
		{
			Cursor = Text::SkipWhitespace(Cursor);
			FString Key;
			while (*Cursor && *Cursor != TEXT('=') && !FChar::IsWhitespace(*Cursor)) { Key += *Cursor++; }
			if (*Cursor != TEXT('=')) { continue; }
			++Cursor;
			FString Value;
			if (*Cursor == TEXT('"'))
			{
				Cursor = Text::ReadQuotedString(Cursor, Value);
				if (!Cursor) { break; }
			}
			else { while (*Cursor && !FChar::IsWhitespace(*Cursor)) { Value += *Cursor++; } }
			Result.Add(Key, Value);
		}
		return Result;
	}

	// Far deeper than any object chain the editor saves; a file nesting deeper is refused before the
	// recursive reading could exhaust the stack.
	constexpr int32 MaxObjectNesting = 128;

	/** One "Begin Object" block at Lines[Index] (nested blocks included); Index moves past its "End Object". */
	bool ParseBlock(const TArray<FString>& Lines, int32& Index, FObjectBlock& OutBlock, FString& OutError, int32 Depth)
	{
		if (Depth > MaxObjectNesting)
		{
			OutError = FString::Printf(TEXT("line %d: objects nested deeper than %d levels"), Index + 1, MaxObjectNesting);
			return false;
		}
		const FString Header = Lines[Index].TrimStartAndEnd();
		const TMap<FString, FString> Attributes = ReadAttributes(Header.RightChop(12));
		OutBlock.ClassPath = Attributes.FindRef(TEXT("Class"));
		OutBlock.Name = Attributes.FindRef(TEXT("Name"));
		OutBlock.Flags = FlagsFromText(Attributes.FindRef(TEXT("Flags")));
		if (OutBlock.ClassPath.IsEmpty() || OutBlock.Name.IsEmpty())
		{
			OutError = FString::Printf(TEXT("line %d: Begin Object needs Class and Name"), Index + 1);
			return false;
		}
		++Index;
		while (Index < Lines.Num())
		{
			const FString Line = Lines[Index].TrimStartAndEnd();
			if (Line.StartsWith(TEXT("End Object"), ESearchCase::CaseSensitive)) { ++Index; return true; }
			if (Line.StartsWith(TEXT("Begin Object"), ESearchCase::CaseSensitive))
			{
				if (!ParseBlock(Lines, Index, OutBlock.Children.AddDefaulted_GetRef(), OutError, Depth + 1)) { return false; }
				continue;
			}
			if (Line.StartsWith(TEXT("CustomProperties"), ESearchCase::CaseSensitive)) { OutBlock.CustomLines.Add(Line); }
			else if (!Line.IsEmpty()) { OutBlock.PropertyLines.Add(Line); }
			++Index;
		}
		OutError = FString::Printf(TEXT("%s: missing End Object"), *OutBlock.Name);
		return false;
	}

	bool ParseTopLevel(const TArray<FString>& Lines, int32& Index, TArray<FObjectBlock>& OutBlocks, FString& OutError)
	{
		while (Index < Lines.Num())
		{
			const FString Line = Lines[Index].TrimStartAndEnd();
			if (Line.IsEmpty()) { ++Index; continue; }
			if (!Line.StartsWith(TEXT("Begin Object"), ESearchCase::CaseSensitive))
			{
				OutError = FString::Printf(TEXT("line %d: expected Begin Object"), Index + 1);
				return false;
			}
			if (!ParseBlock(Lines, Index, OutBlocks.AddDefaulted_GetRef(), OutError, 1)) { return false; }
		}
		return true;
	}

	class FPackageReader
	{
	public:
		FPackageReader(UPackage* InPackage, const FString& InPackageName) : Package(InPackage), PackageName(InPackageName) {}

		bool Read(TArray<FObjectBlock>& Blocks, FString& OutError)
		{
			TArray<TPair<FObjectBlock*, UObject*>> Pending;
			for (FObjectBlock& Block : Blocks) { Pending.Add(TPair<FObjectBlock*, UObject*>(&Block, Package)); }
			// Make the objects; an object whose class lives in this package waits until that class is made.
			while (Pending.Num() > 0)
			{
				TArray<TPair<FObjectBlock*, UObject*>> Waiting;
				for (const TPair<FObjectBlock*, UObject*>& Item : Pending)
				{
					if (!Create(*Item.Key, Item.Value, Waiting, OutError)) { return false; }
				}
				if (Waiting.Num() == Pending.Num())
				{
					// Only default objects may wait for a class that loading the package makes.
					if (!AreAllDefaultObjects(Waiting))
					{
						OutError = FString::Printf(TEXT("unknown class %s"), *Waiting[0].Key->ClassPath);
						return false;
					}
					Deferred = MoveTemp(Waiting);
					break;
				}
				Pending = MoveTemp(Waiting);
			}
			FinishLoading(0);
			ReadDeferredDefaultObjects();
			return true;
		}

		TArray<FObjectBlock*> Created;

	private:
		UPackage* Package;
		FString PackageName;
		TArray<TPair<FObjectBlock*, UObject*>> Deferred;

		static bool AreAllDefaultObjects(const TArray<TPair<FObjectBlock*, UObject*>>& Blocks)
		{
			for (const TPair<FObjectBlock*, UObject*>& Item : Blocks)
			{
				if (!Item.Key->Name.StartsWith(TEXT("Default__"), ESearchCase::CaseSensitive)) { return false; }
			}
			return true;
		}

		/** Values, custom properties, then PostLoad (last made first) of the objects made from Created[First] on. */
		void FinishLoading(int32 First)
		{
			for (int32 Index = First; Index < Created.Num(); ++Index) { ReadValues(*Created[Index]); }
			for (int32 Index = First; Index < Created.Num(); ++Index)
			{
				FObjectBlock* Block = Created[Index];
				if (Block->CustomLines.Num() > 0) { Block->Object->ImportCustomProperties(*FString::Join(Block->CustomLines, LINE_TERMINATOR), GWarn); }
			}
			for (int32 Index = Created.Num() - 1; Index >= First; --Index)
			{
				Created[Index]->Object->SetFlags(RF_WasLoaded | RF_LoadCompleted);
				Created[Index]->Object->PostLoad();
			}
		}

		/** The saved values of default objects whose class exists only now (made by PostLoad, e.g. by a compile);
		 *  a default object whose class still does not exist is left out with a warning. */
		void ReadDeferredDefaultObjects()
		{
			const int32 First = Created.Num();
			for (const TPair<FObjectBlock*, UObject*>& Item : Deferred)
			{
				UClass* Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *Item.Key->ClassPath));
				if (!Class)
				{
					UE_LOG(LogLinker, Warning, TEXT("%s: %s left out: its class %s was not made"), *PackageName, *Item.Key->Name, *Item.Key->ClassPath);
					continue;
				}
				// The compile made the default object (and its sub-objects); the file gives their values.
				UObject* Defaults = Class->GetDefaultObject();
				if (Defaults->GetOuter() != Item.Value || !Defaults->GetName().Equals(Item.Key->Name)) { continue; }
				TArray<TPair<FObjectBlock*, UObject*>> Unused;
				FString Error;
				if (!Create(*Item.Key, Item.Value, Unused, Error)) { UE_LOG(LogLinker, Warning, TEXT("%s: %s"), *PackageName, *Error); }
			}
			FinishLoading(First);
		}

		UClass* ResolveClass(const FString& ClassPath, bool& bOutLater)
		{
			bOutLater = false;
			if (UClass* Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *ClassPath))) { return Class; }
			if (FPackageName::ObjectPathToPackageName(ClassPath).Equals(PackageName, ESearchCase::IgnoreCase))
			{
				bOutLater = true;
				return nullptr;
			}
			return StaticLoadClass(UObject::StaticClass(), nullptr, *ClassPath, nullptr, LOAD_NoWarn | LOAD_Quiet);
		}

		bool Create(FObjectBlock& Block, UObject* Outer, TArray<TPair<FObjectBlock*, UObject*>>& Waiting, FString& OutError)
		{
			bool bLater = false;
			UClass* Class = ResolveClass(Block.ClassPath, bLater);
			if (!Class)
			{
				if (bLater) { Waiting.Add(TPair<FObjectBlock*, UObject*>(&Block, Outer)); return true; }
				OutError = FString::Printf(TEXT("unknown class %s of %s"), *Block.ClassPath, *Block.Name);
				return false;
			}
			if (Block.Name.Len() >= NAME_SIZE) { OutError = TEXT("object name too long"); return false; }
			const FName Name(*Block.Name);
			UObject* Object = StaticFindObjectFast(nullptr, Outer, Name);
			if (Object && Object->GetClass() != Class)
			{
				// A default sub-object whose class the file replaces.
				Object->Rename(nullptr, GetTransientPackage(), REN_NonTransactional | REN_DoNotDirty);
				Object->MarkAsGarbage();
				Object = nullptr;
			}
			if (!Object) { Object = NewObject<UObject>(Outer, Class, Name, Block.Flags); }
			else { Object->SetFlags(Block.Flags); }
			Block.Object = Object;
			Created.Add(&Block);
			for (FObjectBlock& Child : Block.Children) { if (!Create(Child, Object, Waiting, OutError)) { return false; } }
			return true;
		}

		void ReadValues(FObjectBlock& Block)
		{
			UObject* Object = Block.Object;
			for (const FString& Line : Block.PropertyLines)
			{
				FString Name;
				int32 ArrayIndex = 0;
				const TCHAR* ValueText = nullptr;
				if (!ReadPropertyLine(Line, Name, ArrayIndex, ValueText)) { continue; }
				FProperty* Property = Name.Len() < NAME_SIZE ? Object->GetClass()->FindPropertyByName(FName(*Name)) : nullptr;
				if (!Property || ArrayIndex < 0 || ArrayIndex >= Property->ArrayDim)
				{
					UE_LOG(LogLinker, Warning, TEXT("%s: no property %s in %s"), *PackageName, *Name, *Object->GetClass()->GetName());
					continue;
				}
				FStringOutputDevice Errors;
				if (!Property->ImportText_Direct(ValueText, Property->ContainerPtrToValuePtr<void>(Object, ArrayIndex), Object, PPF_None, &Errors))
				{
					UE_LOG(LogLinker, Warning, TEXT("%s: cannot read %s of %s: %s"), *PackageName, *Name, *Object->GetPathName(), *Errors);
				}
			}
		}
	};
}

namespace UE::CoreUObject::Private
{
	bool WritePackageText(UPackage* Package, FString& OutText, FString& OutError)
	{
		FPackageWriter Writer(Package);
		return Writer.Write(OutText, OutError);
	}

	UPackage* ReadPackageText(const FString& PackageName, const FString& Text, const FString& Filename, FString& OutError)
	{
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, false);
		if (Lines.Num() == 0 || !Lines[0].TrimStartAndEnd().Equals(FileMagic))
		{
			OutError = TEXT("not a stand-in package file");
			return nullptr;
		}
		int32 Index = 1;
		while (Index < Lines.Num() && !Lines[Index].TrimStart().StartsWith(TEXT("Begin Object"), ESearchCase::CaseSensitive)) { ++Index; }
		TArray<FObjectBlock> Blocks;
		if (!ParseTopLevel(Lines, Index, Blocks, OutError)) { return nullptr; }

		UPackage* Package = CreatePackage(*PackageName);
		FPackageReader Reader(Package, PackageName);
		if (!Reader.Read(Blocks, OutError))
		{
			for (FObjectBlock* Block : Reader.Created) { if (Block->Object && !Block->Object->IsGarbage()) { Block->Object->MarkAsGarbage(); } }
			Package->MarkAsGarbage();
			return nullptr;
		}
		Package->FileName = FName(*Filename);
		Package->StandInSetLoadedFromDisk(true);
		Package->SetDirtyFlag(false);
		for (FObjectBlock& Block : Blocks)
		{
			if (Block.Object && Block.Object->HasAnyFlags(RF_Public)) { FCoreUObjectDelegates::OnAssetLoaded.Broadcast(Block.Object); }
		}
		return Package;
	}
}

// ---------------------------------------------------------------------------------------------
// Header

namespace UE::StandIn
{
	bool ParsePackageFileHeader(const FString& InText, FPackageFileHeader& OutHeader)
	{
		OutHeader = FPackageFileHeader();
		const TCHAR* Cursor = *InText;
		auto NextLine = [&Cursor](FString& Line) -> bool
		{
			if (!*Cursor) { return false; }
			const TCHAR* Start = Cursor;
			while (*Cursor && *Cursor != TEXT('\n')) { ++Cursor; }
			Line = FString((int32)(Cursor - Start), Start);
			if (*Cursor) { ++Cursor; }
			Line.TrimEndInline();
			return true;
		};
		FString Line;
		if (!NextLine(Line) || !Line.TrimStart().Equals(FileMagic)) { return false; }
		while (NextLine(Line))
		{
			if (Line.StartsWith(TEXT("Begin Object"), ESearchCase::CaseSensitive)) { break; }
			if (Line.StartsWith(TEXT("Dependency "), ESearchCase::CaseSensitive))
			{
				const FString Name = Line.RightChop(11).TrimStartAndEnd();
				if (!Name.IsEmpty() && Name.Len() < NAME_SIZE) { OutHeader.Dependencies.AddUnique(FName(*Name)); }
				continue;
			}
			const bool bAsset = Line.StartsWith(TEXT("Asset "), ESearchCase::CaseSensitive);
			const bool bTag = Line.StartsWith(TEXT("Tag "), ESearchCase::CaseSensitive);
			if (!bAsset && !bTag) { continue; }
			const TMap<FString, FString> Attributes = ReadAttributes(Line.RightChop(bAsset ? 6 : 4));
			if (bAsset)
			{
				const FString Name = Attributes.FindRef(TEXT("Name"));
				if (Name.IsEmpty() || Name.Len() >= NAME_SIZE) { continue; }
				FPackageFileAsset& Asset = OutHeader.Assets.AddDefaulted_GetRef();
				Asset.Name = FName(*Name);
				Asset.ClassPath = Attributes.FindRef(TEXT("Class"));
			}
			else
			{
				const FString AssetName = Attributes.FindRef(TEXT("Asset"));
				const FString TagName = Attributes.FindRef(TEXT("Name"));
				if (TagName.IsEmpty() || TagName.Len() >= NAME_SIZE) { continue; }
				for (FPackageFileAsset& Asset : OutHeader.Assets)
				{
					if (Asset.Name.ToString().Equals(AssetName)) { Asset.Tags.Add(TPair<FName, FString>(FName(*TagName), Attributes.FindRef(TEXT("Value")))); }
				}
			}
		}
		return true;
	}

	bool ReadPackageFileHeader(const FString& Filename, FPackageFileHeader& OutHeader)
	{
		FString Text;
		return FFileHelper::LoadFileToString(Text, *Filename) && ParsePackageFileHeader(Text, OutHeader);
	}
}
