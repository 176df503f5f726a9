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
// What a file holds reads back as it was: numbers bit for bit (the shortest exact text), references to objects
// whose names hold quotes, commas, brackets, blanks or line breaks quoted, and property names other than
// identifiers quoted at the start of their line.
#include "ObjectRegistry.h"
#include "PropertyText.h"
#include "MissingImports.h"
#include "Misc/ITransaction.h"
#include "ValueReferences.h"
#include "StandIn/PackageFile.h"
#include "StandIn/NameLimit.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#include <atomic>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace UE::CoreUObject::Private;
namespace Text = UE::CoreUObject::Private::PropertyText;

namespace
{
	const TCHAR* const FileMagic = TEXT("StandInPackage 1");

	struct FFlagText { EObjectFlags Flag; const TCHAR* Name; };
	const FFlagText SavedFlags[] = {
		{ RF_Public, TEXT("Public") }, { RF_Standalone, TEXT("Standalone") }, { RF_Transactional, TEXT("Transactional") },
		{ RF_ArchetypeObject, TEXT("ArchetypeObject") }, { RF_DefaultSubObject, TEXT("DefaultSubObject") },
		{ RF_InheritableComponentTemplate, TEXT("InheritableComponentTemplate") }, { RF_DuplicateTransient, TEXT("DuplicateTransient") },
		{ RF_NonPIEDuplicateTransient, TEXT("NonPIEDuplicateTransient") }, { RF_TextExportTransient, TEXT("TextExportTransient") },
	};

	/** " Flags=A|B" for the saved flags among Flags; nothing when there are none. */
	void AppendFlags(EObjectFlags Flags, FString& Out)
	{
		bool bFirst = true;
		for (const FFlagText& Entry : SavedFlags)
		{
			if (!(Flags & Entry.Flag)) { continue; }
			Out += bFirst ? TEXT(" Flags=") : TEXT("|");
			Out += Entry.Name;
			bFirst = false;
		}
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

	void AppendIndent(int32 Depth, FString& Out)
	{
		// Every line has one: up to eight levels go in as one run of blanks.
		static const TCHAR Blanks[] = TEXT("                        ");
		constexpr int32 IndentLength = 3;
		constexpr int32 LevelsPerRun = (UE_ARRAY_COUNT(Blanks) - 1) / IndentLength;
		for (int32 Levels = Depth; Levels > 0; Levels -= LevelsPerRun) { Out.AppendChars(Blanks, FMath::Min(Levels, LevelsPerRun) * IndentLength); }
	}

	/**
	 * Takes an object's custom property text as it is exported and writes it into the package text line by line,
	 * each line under the object's indent: the line's own leading blanks dropped, empty lines left out, and CR LF,
	 * CR or LF ending a line alike. The text goes straight into the package text, in runs between line breaks.
	 */
	class FIndentedLineWriter : public FOutputDevice
	{
	public:
		FIndentedLineWriter(int32 InDepth, FString& InOut) : Depth(InDepth), Out(InOut) {}

		void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			const TCHAR* Cursor = Text;
			while (*Cursor)
			{
				if (IsLineBreak(*Cursor))
				{
					// CR LF ends one line: the LF right after a CR was counted with it.
					if (!(*Cursor == TEXT('\n') && bAfterCarriageReturn)) { EndLine(); }
					bAfterCarriageReturn = *Cursor == TEXT('\r');
					++Cursor;
					continue;
				}
				bAfterCarriageReturn = false;
				bInLine = true;
				if (!bIndented)
				{
					if (*Cursor == TEXT(' ') || FChar::IsWhitespace(*Cursor)) { ++Cursor; continue; }
					AppendIndent(Depth, Out);
					bIndented = true;
				}
				const TCHAR* Run = Cursor;
				Cursor = LineEnd(Cursor);
				Out.AppendChars(Run, (int32)(Cursor - Run));
			}
		}

		bool CanBeUsedOnAnyThread() const override { return true; }

		/** Ends a last line that had no line break. */
		void Finish() { EndLine(); }

	private:
		static bool IsLineBreak(TCHAR C) { return C == TEXT('\n') || C == TEXT('\r'); }

		static bool EndsLine(TCHAR C) { return C <= TEXT('\r') && (C == 0 || IsLineBreak(C)); }

		/**
		 * The line break or the end of the text at or after Cursor, eight characters at a time where the processor
		 * allows. Aligned loads never cross a page, so reading past the terminating zero within one is safe; the
		 * address sanitizer, which cannot know that, does not instrument it.
		 */
#if defined(__SSE2__)
		__attribute__((no_sanitize_address))
#endif
		static const TCHAR* LineEnd(const TCHAR* Cursor)
		{
#if defined(__SSE2__)
			for (; ((uintptr_t)Cursor & 15) != 0; ++Cursor) { if (EndsLine(*Cursor)) { return Cursor; } }
			const __m128i Zero = _mm_setzero_si128();
			const __m128i LineFeed = _mm_set1_epi16(TEXT('\n'));
			const __m128i CarriageReturn = _mm_set1_epi16(TEXT('\r'));
			for (;; Cursor += 8)
			{
				const __m128i Units = _mm_load_si128(reinterpret_cast<const __m128i*>(Cursor));
				const __m128i Stops = _mm_or_si128(_mm_cmpeq_epi16(Units, Zero), _mm_or_si128(_mm_cmpeq_epi16(Units, LineFeed), _mm_cmpeq_epi16(Units, CarriageReturn)));
				const int Mask = _mm_movemask_epi8(Stops);
				if (Mask != 0) { return Cursor + (__builtin_ctz((unsigned)Mask) >> 1); }
			}
#else
			for (; !EndsLine(*Cursor); ++Cursor) {}
			return Cursor;
#endif
		}

		void EndLine()
		{
			if (bInLine)
			{
				if (!bIndented) { AppendIndent(Depth, Out); }
				Out += LINE_TERMINATOR;
			}
			bInLine = false;
			bIndented = false;
		}

		int32 Depth;
		FString& Out;
		bool bInLine = false;
		bool bIndented = false;
		bool bAfterCarriageReturn = false;
	};

	/** A property a class's objects may save, with its name made once per save. */
	struct FSavedProperty
	{
		const FProperty* Property;
		FString Name;
	};

	class FPackageWriter
	{
	public:
		explicit FPackageWriter(UPackage* InPackage) : Package(InPackage) {}

		/** The header lines (assets, tags, dependencies) and the objects, in UTF-8; the body keeps the room it has. */
		bool Write(FPackageTextParts& Out, FString& OutError)
		{
			const TArray<UObject*> TopLevel = SavedChildren(Package);
			Body = &Out.Body;
			Body->Reset();
			for (UObject* Object : TopLevel) { WriteObject(Object, 0); }
			FlushPending();
			if (!Unsaveable.IsEmpty())
			{
				OutError = Unsaveable;
				return false;
			}
			FString Header;
			WriteHeader(TopLevel, Header);
			const FTCHARToUTF8 HeaderUtf8(*Header, Header.Len());
			Out.Header.Reset();
			Out.Header.Append(reinterpret_cast<const uint8*>(HeaderUtf8.Get()), HeaderUtf8.Length());
			return true;
		}

	private:
		UPackage* Package;
		TArray<FName> Dependencies;
		/** Why the package cannot be written (the first reference that would not load back), or empty. */
		FString Unsaveable;
		/** Made once per save: many objects share a class. */
		TMap<const UClass*, FString> ClassPaths;
		TMap<const UClass*, TArray<FSavedProperty>> SavedProperties;
		/** Room for one value's text, reused from value to value. */
		FString ValueText;
		/** The objects' text not yet in the body: whole lines, moved to the body as UTF-8 once there are enough. */
		FString Pending;
		TArray<uint8>* Body = nullptr;
		static constexpr int32 PendingLength = 1 << 16;

		/** The text stays small and warm while a large package is written; the body grows by bytes only. */
		void FlushPending()
		{
			// Package text is nearly all ASCII: it goes into the body a byte a character, and only what follows
			// the first other character is converted through a copy.
			const int32 Length = Pending.Len();
			const TCHAR* Text = *Pending;
			const int32 Start = Body->Num();
			Body->AddUninitialized(Length);
			uint8* Out = Body->GetData() + Start;
			int32 Ascii = 0;
#if defined(__SSE2__)
			// Sixteen characters at a time: when none is above 0x7F they are packed to bytes in one step.
			const __m128i HighBits = _mm_set1_epi16((short)0xFF80);
			const __m128i Zero = _mm_setzero_si128();
			for (; Ascii + 16 <= Length; Ascii += 16)
			{
				const __m128i Low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Ascii));
				const __m128i High = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Ascii + 8));
				const __m128i Beyond = _mm_and_si128(_mm_or_si128(Low, High), HighBits);
				if (_mm_movemask_epi8(_mm_cmpeq_epi16(Beyond, Zero)) != 0xFFFF) { break; }
				_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Ascii), _mm_packus_epi16(Low, High));
			}
#endif
			while (Ascii < Length && (uint32)Text[Ascii] < 0x80) { Out[Ascii] = (uint8)Text[Ascii]; ++Ascii; }
			if (Ascii < Length)
			{
				Body->SetNum(Start + Ascii, EAllowShrinking::No);
				const FTCHARToUTF8 Rest(Text + Ascii, Length - Ascii);
				Body->Append(reinterpret_cast<const uint8*>(Rest.Get()), Rest.Length());
			}
			Pending.Reset();
		}

		static TArray<UObject*> SavedChildren(const UObject* Outer)
		{
			TArray<UObject*> Children;
			GetObjectsWithOuter(Outer, Children, false, RF_Transient);
			return Children;
		}

		const FString& ClassPathOf(const UClass* Class)
		{
			if (const FString* Known = ClassPaths.Find(Class)) { return *Known; }
			return ClassPaths.Add(Class, Class->GetPathName());
		}

		const TArray<FSavedProperty>& SavedPropertiesOf(const UClass* Class)
		{
			if (const TArray<FSavedProperty>* Known = SavedProperties.Find(Class)) { return *Known; }
			TArray<FSavedProperty> Saved;
			for (const FProperty* Property : Class->StandInAllProperties)
			{
				if (!Property->HasAnyPropertyFlags(CPF_Transient | CPF_SkipSerialization)) { Saved.Add({ Property, PropertyNameText(Property->GetName()) }); }
			}
			return SavedProperties.Add(Class, MoveTemp(Saved));
		}

		void WriteHeader(const TArray<UObject*>& TopLevel, FString& Out)
		{
			Out = FileMagic;
			Out += LINE_TERMINATOR;
			for (UObject* Object : TopLevel)
			{
				if (!Object->HasAnyFlags(RF_Public) || Object->HasAnyFlags(RF_ClassDefaultObject)) { continue; }
				const FString Name = Text::QuoteString(Object->GetName());
				Out += TEXT("Asset Name=");
				Out += Name;
				Out += TEXT(" Class=");
				Out += Object->GetClass()->GetPathName();
				Out += LINE_TERMINATOR;
				TArray<UObject::FAssetRegistryTag> Tags;
				Object->GetAssetRegistryTags(Tags);
				for (const UObject::FAssetRegistryTag& Tag : Tags)
				{
					Out += TEXT("Tag Asset=");
					Out += Name;
					Out += TEXT(" Name=");
					Out += Text::QuoteString(Tag.Name.ToString());
					Out += TEXT(" Value=");
					Out += Text::QuoteString(Tag.Value);
					Out += LINE_TERMINATOR;
				}
			}
			for (const FName& Dependency : Dependencies)
			{
				Out += TEXT("Dependency ");
				Out += Dependency.ToString();
				Out += LINE_TERMINATOR;
			}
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
			UE::StandIn::ForEachReferenceIn(Property, Value, [this](const FProperty* Reference, const void* At)
			{
				if (CastField<FSoftObjectProperty>(Reference)) { AddDependency(((const FSoftObjectPtr*)At)->ToSoftObjectPath()); return; }
				if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Reference)) { AddDependency(Object->GetObjectPropertyValue(At)); return; }
				AddDependency(((const FScriptInterface*)At)->GetObject());
			});
		}

		void WriteObject(UObject* Object, int32 Depth)
		{
			FString& Out = Pending;
			UClass* Class = Object->GetClass();
			AddDependency(Class);
			AppendIndent(Depth, Out);
			Out += TEXT("Begin Object Class=");
			Out += ClassPathOf(Class);
			Out += TEXT(" Name=");
			Out += Text::QuoteString(Object->GetName());
			AppendFlags(Object->GetFlags(), Out);
			Out += LINE_TERMINATOR;

			for (UObject* Child : SavedChildren(Object)) { WriteObject(Child, Depth + 1); }
			WriteChangedValues(Object, Depth + 1, Out);

			FIndentedLineWriter Custom(Depth + 1, Out);
			Object->ExportCustomProperties(Custom, (uint32)(Depth + 1) * 3);
			Custom.Finish();

			AppendIndent(Depth, Out);
			Out += TEXT("End Object");
			Out += LINE_TERMINATOR;
			if (Out.Len() >= PendingLength) { FlushPending(); }
		}

		/** The values that differ from the archetype's (the others come back from it when the package loads). */
		void WriteChangedValues(UObject* Object, int32 Depth, FString& Out)
		{
			const UClass* Class = Object->GetClass();
			const UObject* Archetype = Object->GetArchetype();
			const UClass* ArchetypeClass = Archetype ? Archetype->GetClass() : nullptr;
			for (const FSavedProperty& Saved : SavedPropertiesOf(Class))
			{
				const FProperty* Property = Saved.Property;
				const UStruct* Owner = Property->GetOwnerStruct();
				const bool bArchetypeHasIt = ArchetypeClass && Owner && ArchetypeClass->IsChildOf(Owner);
				for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
				{
					const void* Value = Property->ContainerPtrToValuePtr<void>(Object, Index);
					const bool bSame = bArchetypeHasIt ? Property->Identical(Value, Property->ContainerPtrToValuePtr<void>(Archetype, Index), Text::PPF_StandInExactNumbers)
						: Property->Identical(Value, nullptr, Text::PPF_StandInExactNumbers);
					if (bSame) { continue; }
					ValueText.Reset();
					Property->ExportTextItem_Direct(ValueText, Value, nullptr, Object, Text::PPF_StandInExactNumbers);
					CollectReferences(Property, Value);
					AppendIndent(Depth, Out);
					Out += Saved.Name;
					if (Property->ArrayDim > 1) { Out += FString::Printf(TEXT("(%d)"), Index); }
					Out += TEXT('=');
					Out += ValueText;
					Out += LINE_TERMINATOR;
				}
			}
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
					// Only default objects may wait for a class that loading the package makes; other objects of a
					// class the package never makes are left out.
					for (const TPair<FObjectBlock*, UObject*>& Item : Waiting)
					{
						if (IsDefaultObjectBlock(*Item.Key)) { Deferred.Add(Item); }
						else { LogLeftOut(*Item.Key, Item.Value); }
					}
					break;
				}
				Pending = MoveTemp(Waiting);
			}
			FinishLoading(0);
			ReadDeferredDefaultObjects();
			ReadLaterLines();
			return true;
		}

		TArray<FObjectBlock*> Created;

	private:
		UPackage* Package;
		FString PackageName;
		TArray<TPair<FObjectBlock*, UObject*>> Deferred;

		static bool IsDefaultObjectBlock(const FObjectBlock& Block) { return Block.Name.StartsWith(TEXT("Default__"), ESearchCase::CaseSensitive); }

		void LogLeftOut(const FObjectBlock& Block, const UObject* Outer) const
		{
			UE_LOG(LogLinker, Warning, TEXT("%s: missing import: unknown class %s of %s in %s, which is left out with the objects inside it"),
				*PackageName, *Block.ClassPath, *Block.Name, *Outer->GetPathName());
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
			// What PostLoad reads (a compile's defaults) is not this package's: a reference it misses fails as usual.
			FMissingImports Strict(/*bCollect*/ false);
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
				// The object and what lies inside it are left out; references to them read as missing imports.
				LogLeftOut(Block, Outer);
				return true;
			}
			if (Block.Name.Len() >= NAME_SIZE) { OutError = FString::Printf(TEXT("name too long (%d characters, at most %d)"), Block.Name.Len(), NAME_SIZE - 1); return false; }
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
			for (int32 Line = 0; Line < Block.PropertyLines.Num(); ++Line) { ReadValueLine(Block, Line, /*bFinal=*/false); }
		}

		/**
		 * One "Name=Value" line of the block's object. A reference it cannot resolve is cleared and named in a warning,
		 * unless it names an object of this package that its loading makes later (a Blueprint's generated class, made
		 * by its compile after load): such a line is read again once that ran (bFinal).
		 */
		void ReadValueLine(FObjectBlock& Block, int32 LineIndex, bool bFinal)
		{
			UObject* Object = Block.Object;
			FString Name;
			int32 ArrayIndex = 0;
			const TCHAR* ValueText = nullptr;
			if (!ReadPropertyLine(Block.PropertyLines[LineIndex], Name, ArrayIndex, ValueText)) { return; }
			FProperty* Property = Name.Len() < NAME_SIZE ? Object->GetClass()->FindPropertyByName(FName(*Name)) : nullptr;
			if (!Property || ArrayIndex < 0 || ArrayIndex >= Property->ArrayDim)
			{
				UE_LOG(LogLinker, Warning, TEXT("%s: no property %s in %s"), *PackageName, *Name, *Object->GetClass()->GetName());
				return;
			}
			FStringOutputDevice Errors;
			FMissingImports Missing;
			if (!Property->ImportText_Direct(ValueText, Property->ContainerPtrToValuePtr<void>(Object, ArrayIndex), Object, PPF_None, &Errors))
			{
				UE_LOG(LogLinker, Warning, TEXT("%s: cannot read %s of %s: %s"), *PackageName, *Name, *Object->GetPathName(), *Errors);
			}
			const TArray<FString> Misses = Missing.Take();
			if (!bFinal && Misses.ContainsByPredicate([this](const FString& Path) { return IsInThisPackage(Path); }))
			{
				LaterLines.Add(TPair<FObjectBlock*, int32>(&Block, LineIndex));
				return;
			}
			for (const FString& Path : Misses)
			{
				UE_LOG(LogLinker, Warning, TEXT("%s: missing import %s: the reference in %s of %s is cleared"), *PackageName, *Path, *Name, *Object->GetPathName());
			}
		}

		bool IsInThisPackage(const FString& Reference) const
		{
			const FString Path = FPackageName::ExportTextPathToObjectPath(Reference.TrimQuotes());
			return FPackageName::ObjectPathToPackageName(Path).Equals(PackageName, ESearchCase::IgnoreCase);
		}

		/** The lines that named objects this package's loading made late, read again; the top-level objects they
		 *  belong to run PostLoad again on what they now hold (a Blueprint compiles on its variables' real types). */
		void ReadLaterLines()
		{
			const TArray<TPair<FObjectBlock*, int32>> Lines = MoveTemp(LaterLines);
			TArray<UObject*> Changed;
			for (const TPair<FObjectBlock*, int32>& Line : Lines)
			{
				ReadValueLine(*Line.Key, Line.Value, /*bFinal=*/true);
				UObject* TopLevel = Line.Key->Object;
				while (TopLevel->GetOuter() && TopLevel->GetOuter() != Package) { TopLevel = TopLevel->GetOuter(); }
				Changed.AddUnique(TopLevel);
			}
			FMissingImports Strict(/*bCollect*/ false);
			for (UObject* Object : Changed) { Object->PostLoad(); }
		}

		TArray<TPair<FObjectBlock*, int32>> LaterLines;
	};
}

namespace
{
	std::atomic<uint64> GPackageWrites{ 0 };
	thread_local uint64 GCurrentPackageWrite = 0;
}

namespace UE::StandIn
{
	uint64 GetCurrentPackageWrite() { return GCurrentPackageWrite; }
}

namespace UE::CoreUObject::Private
{
	bool WritePackageText(UPackage* Package, FPackageTextParts& Out, FString& OutError)
	{
		TGuardValue<uint64> CurrentWrite(GCurrentPackageWrite, ++GPackageWrites);
		FPackageWriter Writer(Package);
		return Writer.Write(Out, OutError);
	}

	UPackage* ReadPackageText(const FString& PackageName, const FString& Text, const FString& Filename, FString& OutError)
	{
		// A name of the file over the engine's limit refuses the file; it must not abort the editor.
		UE::StandIn::FScopedOverlongNames OverlongNames;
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

		// What a load makes is no change of the open transaction: undo must not take a loaded asset away again.
		TGuardValue<ITransaction*> NotRecorded(GUndo, nullptr);
		UPackage* Package = CreatePackage(*PackageName);
		FPackageReader Reader(Package, PackageName);
		bool bRead = Reader.Read(Blocks, OutError);
		if (bRead && OverlongNames.Any())
		{
			OutError = FString::Printf(TEXT("name too long (%d characters, at most %d)"), OverlongNames.GetFirstLength(), NAME_SIZE - 1);
			bRead = false;
		}
		if (!bRead)
		{
			for (FObjectBlock* Block : Reader.Created) { if (Block->Object && !Block->Object->IsGarbage()) { Block->Object->MarkAsGarbage(); } }
			Package->MarkAsGarbage();
			return nullptr;
		}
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
		// The header ends where the first object begins: a large package is read only that far.
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Filename));
		if (!Reader) { return false; }
		const int64 Size = Reader->TotalSize();
		if (Size < 0 || Size > (int64)MAX_int32) { return false; }
		static const char FirstObject[] = "\nBegin Object";
		constexpr int32 FirstObjectLength = UE_ARRAY_COUNT(FirstObject) - 1;
		constexpr int32 PieceSize = 64 * 1024;
		TArray<uint8> Bytes;
		while (Bytes.Num() < Size)
		{
			const int32 Start = Bytes.Num();
			const int32 Piece = (int32)FMath::Min<int64>(PieceSize, Size - Start);
			Bytes.AddUninitialized(Piece);
			Reader->Serialize(Bytes.GetData() + Start, Piece);
			if (Reader->IsError()) { return false; }
			const std::string_view Read(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num());
			const size_t Found = Read.find(FirstObject, (size_t)FMath::Max(0, Start - FirstObjectLength));
			if (Found != std::string_view::npos)
			{
				Bytes.SetNum((int32)Found + 1);
				break;
			}
		}
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		return ParsePackageFileHeader(Text, OutHeader);
	}
}
