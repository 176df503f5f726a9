/*
 * Makes, names, finds, loads, duplicates and lists objects on top of one shared FObjectRegistry,
 * which indexes them by outer and name. A new object passes through
 * StaticConstructObject_Internal: a pending entry on the registry's construction stack describes
 * it to its constructor, then InitializeNewObject fills it from its archetype and adds its
 * sub-objects. Lookups strip export text, split the path into names and walk the registry one
 * child at a time; loading tries such a lookup before it reads a package. Duplication builds the
 * whole tree first and copies values and redirects references afterwards. Most entry points
 * require the game thread.
 */
#include "ObjectRegistry.h"
#include "PropertyText.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Redirectors.h"
#include "UObject/ObjectRedirector.h"
#include "Misc/ITransaction.h"
#include <cstdlib>
#include <cstring>

using namespace UE::CoreUObject::Private;

FCoreUObjectDelegates::FOnObjectModified FCoreUObjectDelegates::OnObjectModified;
FCoreUObjectDelegates::FOnObjectPropertyChanged FCoreUObjectDelegates::OnObjectPropertyChanged;
FCoreUObjectDelegates::FOnAssetLoaded FCoreUObjectDelegates::OnAssetLoaded;

// ---------------------------------------------------------------------------------------------
// FObjectInitializer

FObjectInitializer& FObjectInitializer::Get()
{
	// Searches from the innermost construction outwards, so with nested NewObject calls the caller
	// gets the initializer of the object being built right now. Entries without an initializer are
	// passed over.
	FObjectRegistry& Registry = FObjectRegistry::Get();
	for (int32 Index = Registry.ConstructionStack.Num() - 1; Index >= 0; --Index)
	{
		if (FObjectInitializer* Initializer = Registry.ConstructionStack[Index]->Initializer) { return *Initializer; }
	}
	checkf(false, TEXT("FObjectInitializer::Get() outside an object's construction"));
	static FObjectInitializer Unused;
	return Unused;
}

// Resolves the class (an override by name wins over the default), reuses a child that already has
// the name, and otherwise makes the sub-object from the matching one in the outer's archetype. It
// returns null when an optional sub-object was skipped or when the name is held by an object of
// another class.
UObject* FObjectInitializer::CreateDefaultSubobject(UObject* Outer, FName SubobjectFName, const UClass* ReturnType, const UClass* ClassToCreateByDefault, bool bIsRequired, bool bIsTransient) const
{
	check(Outer);
	// The skip list applies to optional sub-objects alone: with bIsRequired set,
	// DoNotCreateDefaultSubobject has no effect here.
	if (!bIsRequired && SkippedSubobjects.Contains(SubobjectFName)) { return nullptr; }
	UClass* const* Override = ClassOverrides.Find(SubobjectFName);
	UClass* Class = Override && *Override ? *Override : const_cast<UClass*>(ClassToCreateByDefault);
	checkf(Class && (!ReturnType || Class->IsChildOf(ReturnType)), TEXT("Default sub-object %s: class %s is not a %s"), *SubobjectFName.ToString(),
		Class ? *Class->GetName() : TEXT("None"), ReturnType ? *ReturnType->GetName() : TEXT("None"));
	if (UObjectBase* Existing = FObjectRegistry::Get().FindChild(Outer, SubobjectFName))
	{
		UObject* Object = static_cast<UObject*>(Existing);
		return Object->IsA(Class) ? Object : nullptr;
	}
	UObject* Template = nullptr;
	// The object under construction uses the archetype held by this initializer, which may be a
	// template the caller chose. Any other outer is asked for its own.
	UObject* OuterArchetype = Outer == Obj ? Archetype : Outer->GetArchetype();
	if (OuterArchetype)
	{
		UObject* Match = OuterArchetype->GetDefaultSubobjectByName(SubobjectFName);
		// The archetype's sub-object serves as template when the new class is the same or derives
		// from it. If an override picked an unrelated class, Template stays null and NewObject
		// falls back to that class's default object.
		if (Match && Class->IsChildOf(Match->GetClass())) { Template = Match; }
	}
	EObjectFlags Flags = (Outer->GetFlags() & RF_PropagateToSubObjects) | RF_DefaultSubObject;
	// Sub-objects of a default object or archetype are templates themselves, so they carry the
	// archetype flag as well.
	if (Outer->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject)) { Flags |= RF_ArchetypeObject; }
	if (bIsTransient) { Flags |= RF_Transient; }
	return NewObject<UObject>(Outer, Class, SubobjectFName, Flags, Template);
}

const FObjectInitializer& FObjectInitializer::SetDefaultSubobjectClass(FName SubobjectName, UClass* Class) const
{
	// Takes effect only for sub-objects created after this call, so it has to come before the
	// CreateDefaultSubobject call for that name. A null class counts as no override, because the
	// lookup there falls back to the default class.
	ClassOverrides.Add(SubobjectName, Class);
	return *this;
}

const FObjectInitializer& FObjectInitializer::DoNotCreateDefaultSubobject(FName SubobjectName) const
{
	SkippedSubobjects.AddUnique(SubobjectName);
	return *this;
}

// ---------------------------------------------------------------------------------------------
// Construction

namespace UE::CoreUObject::Private
{
	// Copies values property by property, limited to those whose declaring struct is also part of
	// Source's class. The two classes may therefore differ: with B derived from A, copying an A
	// into a B sets the properties A declares and leaves B's own alone. Object references are
	// copied as they are and still point into Source's tree until RemapObjectReferences runs.
	void CopyReflectedProperties(UObject* Dest, const UObject* Source)
	{
		UClass* DestClass = Dest->GetClass();
		UClass* SourceClass = Source->GetClass();
		DestClass->StandInLink();
		for (FProperty* Property : DestClass->StandInAllProperties)
		{
			UStruct* Owner = Property->GetOwnerStruct();
			if (Owner && SourceClass->IsChildOf(Owner))
			{
				Property->CopyCompleteValue_InContainer(Dest, Source);
			}
		}
	}

	// Replaces references held by Object's own properties, looking each one up in the map; a
	// reference without an entry stays. Sub-objects are not entered, so callers run this for every
	// object of a tree. It walks the class's property list without linking it, which relies on the
	// class having been linked when the object was made.
	void RemapObjectReferences(UObject* Object, const TMap<UObject*, UObject*>& Replacements)
	{
		if (Replacements.Num() == 0) { return; }
		for (FProperty* Property : Object->GetClass()->StandInAllProperties)
		{
			if (!Property->ContainsObjectReference()) { continue; }
			// A fixed-size array property has ArrayDim elements, each with its own address inside
			// the object; a plain property has one.
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				Property->VisitObjectReferences(Property->ContainerPtrToValuePtr<void>(Object, Index), [&Replacements](UObject*& Reference)
				{
					if (UObject* const* Replacement = Replacements.Find(Reference)) { Reference = *Replacement; }
				});
			}
		}
	}

	namespace
	{
		/** Every object below Root (nested), parents before children. */
		TArray<UObject*> CollectDescendants(const UObject* Root)
		{
			TArray<UObject*> Result;
			GetObjectsWithOuter(Root, Result, true);
			return Result;
		}

		// Creates the sub-objects declared on the class and its ancestors and stores them in their
		// properties. A declaration without a property name still creates its sub-object.
		void CreateDeclaredSubobjects(UObject* Object, UClass* Class, FObjectInitializer& Initializer)
		{
			TArray<UClass*> Chain;
			// Inserting at the front puts the root class first: for C derived from B derived from
			// A the chain is A, B, C. Sub-objects of a parent therefore exist before those of a
			// child, and a name declared again further down meets the existing object in
			// CreateDefaultSubobject.
			for (UClass* C = Class; C; C = C->GetSuperClass()) { Chain.Insert(C, 0); }
			for (UClass* C : Chain)
			{
				for (const UClass::FStandInSubobjectDecl& Decl : C->StandInDefaultSubobjects)
				{
					// The skip list is tested here because the call below passes bIsRequired as
					// true, which bypasses the test inside CreateDefaultSubobject.
					if (FObjectConstruction::SkippedSubobjects(Initializer).Contains(Decl.Name)) { continue; }
					UObject* Subobject = Initializer.CreateDefaultSubobject(Object, Decl.Name, Decl.Class, Decl.Class, true, false);
					if (!Subobject || Decl.PropertyName.IsNone()) { continue; }
					if (FObjectPropertyBase* Property = CastField<FObjectPropertyBase>(Class->FindPropertyByName(Decl.PropertyName)))
					{
						Property->SetObjectPropertyValue_InContainer(Object, Subobject);
					}
				}
			}
		}

		// After the archetype's values were copied, references to its sub-objects must lead to
		// this object's counterparts, or two objects would share them. Counterparts are matched by
		// path relative to the root: the archetype's "Mesh.Part" maps to "Mesh.Part" below Object.
		// Template children without a counterpart get no entry, so references to them are kept.
		void PointAtOwnSubobjects(UObject* Object, UObject* Archetype)
		{
			TMap<UObject*, UObject*> Map;
			for (UObject* TemplateChild : CollectDescendants(Archetype))
			{
				if (UObject* Own = FindObjectBelow(nullptr, Object, TemplateChild->GetPathName(Archetype), false))
				{
					Map.Add(TemplateChild, Own);
				}
			}
			if (Map.Num() == 0) { return; }
			RemapObjectReferences(Object, Map);
			for (UObject* Child : CollectDescendants(Object)) { RemapObjectReferences(Child, Map); }
		}

		// Imports the class's textual defaults into its default object. A value that names an
		// unknown property or does not parse is logged and the loop goes on with the next one.
		void ApplyDefaultValues(UObject* Object, UClass* Class)
		{
			for (const TPair<FName, FString>& Default : Class->StandInDefaultValues)
			{
				FProperty* Property = Class->FindPropertyByName(Default.Key);
				FStringOutputDevice Errors;
				if (!Property || !Property->ImportText_InContainer(*Default.Value, Object, Object, PPF_None, &Errors))
				{
					UE_LOG(LogClass, Error, TEXT("Default value of %s.%s does not apply: %s %s"), *Class->GetName(), *Default.Key.ToString(), *Default.Value, *Errors);
				}
			}
		}
	}

	// The order of steps matters. Storage for bag properties must exist before values are copied
	// into it; sub-objects must exist before references can be pointed at them; class defaults
	// come after the inherited values so that they override them. PostInitProperties runs last and
	// sees the finished state.
	void InitializeNewObject(UObject* Object, UClass* Class, UObject* Archetype, FObjectInitializer& Initializer, bool bIsClassDefaultObject)
	{
		const int32 BagSize = Class->StandInGetBagSize();
		if (BagSize > 0)
		{
			// aligned_alloc wants a size that is a multiple of the alignment, so the size is
			// rounded up to the next 16: 20 becomes 35 and then 32, while 16 becomes 31 and then
			// 16 again.
			const size_t Size = ((size_t)BagSize + 15) & ~(size_t)15;
			uint8* Bag = (uint8*)std::aligned_alloc(16, Size);
			check(Bag);
			std::memset(Bag, 0, Size);
			FObjectConstruction::SetPropertyBag(Object, Bag);
			for (FProperty* Property : Class->StandInAllProperties)
			{
				// The bag is zeroed above, but types with a constructed state still need their own
				// initialization. Properties outside the bag are left to the object's constructor.
				if (Property->bStandInInObjectBag) { Property->InitializeValue_InContainer(Object); }
			}
		}
		if (Archetype && Archetype != Object) { CopyReflectedProperties(Object, Archetype); }
		CreateDeclaredSubobjects(Object, Class, Initializer);
		if (Archetype && Archetype != Object) { PointAtOwnSubobjects(Object, Archetype); }
		// Only the default object takes the textual defaults. Other instances receive them through
		// the archetype copy, so applying them again would overwrite values that came from an
		// explicit template.
		if (bIsClassDefaultObject) { ApplyDefaultValues(Object, Class); }
		Object->PostInitProperties();
	}
}

namespace
{
	/** An object made inside an open transaction is recorded as it is made, but as garbage, as the engine's
	 *  NewObject does: undoing the transaction takes it away again (out of every find table, no longer saved) and
	 *  redo brings it back. Classes and functions are the compiler's, default objects and their sub-objects their
	 *  class's, and transient objects are never saved: none of them is recorded. */
	void RecordCreationForUndo(UObject* Object)
	{
		if (!GUndo || !Object->HasAnyFlags(RF_Transactional) || Object->HasAnyFlags(RF_ClassDefaultObject | RF_DefaultSubObject | RF_Transient)
			|| Object->IsA<UField>() || Object->GetOutermost() == GetTransientPackage())
		{
			return;
		}
		Object->MarkAsGarbage();
		GUndo->SaveObject(Object);
		Object->ClearGarbage();
	}
}

// Validates the request, settles outer, name and archetype, runs the class constructor with a
// pending entry on the stack, and then initializes the object. Bad requests stop at a check
// instead of returning null: no class, an abstract class, a garbage outer or a name already in
// use.
UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	FObjectRegistry& Registry = FObjectRegistry::Get();
	UClass* Class = const_cast<UClass*>(Params.Class);
	checkf(Class, TEXT("NewObject needs a class"));
	const bool bIsClassDefaultObject = (Params.SetFlags & RF_ClassDefaultObject) != 0;
	// An abstract class may still have a default object, which its children use as archetype; it
	// just cannot have ordinary instances.
	checkf(bIsClassDefaultObject || !Class->HasAnyClassFlags(CLASS_Abstract), TEXT("Cannot make an object of abstract class %s"), *Class->GetPathName());

	UObject* Outer = Params.Outer;
	// Packages may stand without an outer; everything else made without one lands in the transient
	// package. The class test also lets GetTransientPackage create its own package through this
	// function without calling itself again.
	if (!Outer && !Class->IsChildOf(UPackage::StaticClass())) { Outer = GetTransientPackage(); }
	checkf(!Outer || !Outer->IsGarbage(), TEXT("Cannot make an object inside %s: it is marked as garbage"), *Outer->GetPathName());

	Class->StandInLink();
	FName Name = Params.Name;
	if (Name.IsNone()) { Name = MakeUniqueObjectName(Outer, Class); }
	else
	{
		checkf(!Registry.FindChild(Outer, Name), TEXT("An object named %s already exists in %s (NewObject needs a free name)"), *Name.ToString(),
			Outer ? *Outer->GetPathName() : TEXT("(no outer)"));
	}

	UObject* Archetype = Params.Template;
	if (!Archetype)
	{
		// A default object takes its parent class's default object as archetype, since its own is
		// what is being made. The root class has no parent, so Archetype is null there and the
		// copy steps are left out.
		UClass* ArchetypeClass = bIsClassDefaultObject ? Class->GetSuperClass() : Class;
		Archetype = ArchetypeClass ? ArchetypeClass->GetDefaultObject() : nullptr;
	}

	FObjectInitializer Initializer;
	FObjectConstruction::Setup(Initializer, Class, Archetype);
	FPendingConstruction Pending;
	Pending.Class = Class;
	Pending.Outer = Outer;
	Pending.Name = Name;
	Pending.Flags = Params.SetFlags;
	// Holds the template passed by the caller, and stays null when the archetype above was chosen
	// by default.
	Pending.Template = Params.Template;
	Pending.Initializer = &Initializer;
	// The constructor receives only the initializer, so class, outer, name and flags travel
	// through this stack entry. It must be pushed before the constructor runs; the check after the
	// call confirms that the entry was taken and belongs to the returned object.
	Registry.ConstructionStack.Push(&Pending);
	UObject* Object = Class->StandInGetConstructor()(Initializer);
	check(Object && Pending.bConsumed && Pending.Object == Object);
	InitializeNewObject(Object, Class, Archetype, Initializer, bIsClassDefaultObject);
	// Popped after initialization, so FObjectInitializer::Get still finds this initializer inside
	// PostInitProperties. Objects made meanwhile push and pop their own entries above this one.
	Registry.ConstructionStack.Pop();
	Registry.NotifyCreated(Object);
	RecordCreationForUndo(Object);
	return Object;
}

// Takes numbers from a counter kept on the class until one is free under Parent. The counter
// advances on rejected candidates too, so later calls do not try them again. Any number on
// InBaseName is dropped: "Foo_7" yields "Foo_" plus a counter value.
FName MakeUniqueObjectName(UObject* Parent, const UClass* Class, FName InBaseName, EUniqueObjectNameOptions Options)
{
	check(Class);
	FObjectRegistry& Registry = FObjectRegistry::Get();
	UClass* MutableClass = const_cast<UClass*>(Class);
	const FString Base = InBaseName.IsNone() ? Class->GetName() : InBaseName.GetPlainNameString();
	for (;;)
	{
		const int32 Number = MutableClass->ClassUnique++;
		// FName stores its number one higher than it is shown, with zero meaning no number. A
		// counter value of 3 is passed as 4 and reads as "Base_3".
		const FName Candidate(Base, Number + 1);
		if (Registry.FindChild(Parent, Candidate)) { continue; }
		if ((Options & EUniqueObjectNameOptions::GloballyUnique) != EUniqueObjectNameOptions::None && Registry.FindByShortName(Candidate)) { continue; }
		return Candidate;
	}
}

// ---------------------------------------------------------------------------------------------
// Finding

namespace UE::CoreUObject::Private
{
	namespace
	{
		bool ClassMatches(const UObject* Object, const UClass* Class, bool bExactClass)
		{
			if (!Class) { return true; }
			return bExactClass ? Object->GetClass() == Class : Object->IsA(Class);
		}

		/** Class'Path' or /Script/Pkg.Class'Path' -> Path (quotes and blanks trimmed). */
		FString StripExportText(const FString& Text)
		{
			FString Result = Text.TrimStartAndEnd();
			FString Class, Path;
			// Quotes are trimmed after the split because the path may carry its own pair:
			// Class'"/Game/A.A"' first gives "/Game/A.A" with the double quotes, then the bare
			// path.
			if (SplitExportText(Result, Class, Path)) { Result = MoveTemp(Path); }
			return Result.TrimQuotes();
		}

		bool IsPathSeparator(TCHAR C) { return C == TEXT('.') || C == TEXT(':'); }

		/** The child of Outer named by Rest[From, To), or null (an empty or over-long name names nothing). */
		UObjectBase* FindChildNamed(UObjectBase* Outer, const FString& Rest, int32 From, int32 To)
		{
			// The length is tested before the FName is built, since a name cannot hold NAME_SIZE
			// characters or more.
			if (To <= From || To - From >= NAME_SIZE) { return nullptr; }
			return FObjectRegistry::Get().FindChild(Outer, FName(Rest.Mid(From, To - From)));
		}

		/** Rest below Start, every '.' and ':' taken as a separator: the path of names that hold neither. */
		UObjectBase* WalkPlainSegments(UObjectBase* Start, const FString& Rest)
		{
			UObjectBase* Current = Start;
			int32 SegmentStart = 0;
			// The loop runs one past the last character so that the end closes the final name like
			// a separator. "A:B.C" gives the ranges [0,1), [2,3) and [4,5). An empty name, as in
			// "A..B", ends the walk with null.
			for (int32 Index = 0; Index <= Rest.Len() && Current; ++Index)
			{
				if (Index == Rest.Len() || IsPathSeparator(Rest[Index]))
				{
					Current = FindChildNamed(Current, Rest, SegmentStart, Index);
					SegmentStart = Index + 1;
				}
			}
			return Current;
		}

		/** Rest[From...] below Current where names may hold '.' or ':' themselves: each separator is tried as the end of
		 *  the name, shortest first. Pairs that led nowhere are remembered, so every (object, offset) is tried once. */
		UObjectBase* WalkSegmentsWithSeparatorsInNames(UObjectBase* Current, const FString& Rest, int32 From, TArray<TPair<UObjectBase*, int32>>& DeadEnds)
		{
			// For "A.B.C" with a child called "A.B", End = 1 finds no "A", End = 3 finds "A.B",
			// and the recursion continues at offset 4 with "C". If that failed, the loop would go
			// on with the longer name "A.B.C".
			for (int32 End = From + 1; End <= Rest.Len(); ++End)
			{
				if (End < Rest.Len() && !IsPathSeparator(Rest[End])) { continue; }
				// End only grows from here, so every later candidate would be too long as well.
				if (End - From >= NAME_SIZE) { return nullptr; }
				UObjectBase* Child = FindChildNamed(Current, Rest, From, End);
				if (!Child) { continue; }
				if (End == Rest.Len()) { return Child; }
				const TPair<UObjectBase*, int32> Next(Child, End + 1);
				if (DeadEnds.Contains(Next)) { continue; }
				if (UObjectBase* Found = WalkSegmentsWithSeparatorsInNames(Child, Rest, End + 1, DeadEnds)) { return Found; }
				DeadEnds.Add(Next);
			}
			return nullptr;
		}

		UObjectBase* WalkSegments(UObjectBase* Start, const FString& Rest)
		{
			// The plain walk does one lookup per name and settles ordinary paths; the backtracking
			// search runs only when it finds nothing.
			if (UObjectBase* Found = WalkPlainSegments(Start, Rest)) { return Found; }
			// The editor refuses '.' and ':' in names, but an object that has one must still be found by its path.
			TArray<TPair<UObjectBase*, int32>> DeadEnds;
			return Start ? WalkSegmentsWithSeparatorsInNames(Start, Rest, 0, DeadEnds) : nullptr;
		}
	}

	// Takes the text before the first separator as a top-level object and walks the rest below it.
	// "/Game/X/A.A:Sub" splits at index 9 into "/Game/X/A" and "A:Sub". The class is tested on the
	// final object alone, so a path that leads to an object of another class gives null.
	UObject* FindObjectByPath(UClass* Class, const FString& InPath, bool bExactClass)
	{
		const FString Path = StripExportText(InPath);
		int32 Split = INDEX_NONE;
		for (int32 Index = 0; Index < Path.Len(); ++Index)
		{
			if (IsPathSeparator(Path[Index])) { Split = Index; break; }
		}
		// A path may be longer than a name: each of its names is checked on its own.
		UObjectBase* Found = FindChildNamed(nullptr, Path, 0, Split == INDEX_NONE ? Path.Len() : Split);
		if (Found && Split != INDEX_NONE) { Found = WalkSegments(Found, Path.Mid(Split + 1)); }
		UObject* Object = Found ? static_cast<UObject*>(Found) : nullptr;
		return Object && ClassMatches(Object, Class, bExactClass) ? Object : nullptr;
	}

	// Path is relative to Outer. A null Outer finds nothing here; it does not stand for the top
	// level as it does in FindChildNamed.
	UObject* FindObjectBelow(UClass* Class, UObject* Outer, const FString& Path, bool bExactClass)
	{
		if (Path.IsEmpty()) { return nullptr; }
		UObjectBase* Found = WalkSegments(Outer, Path);
		UObject* Object = Found ? static_cast<UObject*>(Found) : nullptr;
		return Object && ClassMatches(Object, Class, bExactClass) ? Object : nullptr;
	}

	UObject* FindTypeByShortName(UClass* TypeClass, const FString& ShortName)
	{
		if (ShortName.IsEmpty() || ShortName.Len() >= NAME_SIZE) { return nullptr; }
		// The registry lists objects of any kind under a short name, so the first that is a
		// TypeClass is taken. When several types share the name, the registry's order decides.
		if (const TArray<UObjectBase*>* Candidates = FObjectRegistry::Get().FindByShortName(FName(*ShortName)))
		{
			for (UObjectBase* Candidate : *Candidates)
			{
				UObject* Object = static_cast<UObject*>(Candidate);
				if (Object->IsA(TypeClass)) { return Object; }
			}
		}
		return nullptr;
	}

	namespace
	{
		/** Whether a bare reference would end inside the path: only names the editor refuses hold such characters,
		 *  so what it writes itself stays as it was. */
		bool NeedsQuotedReference(const FString& Path)
		{
			for (TCHAR C : Path)
			{
				if (C == TEXT('\'') || C == TEXT('"') || C == TEXT(',') || C == TEXT('(') || C == TEXT(')')) { return true; }
				// Printable ASCII other than the blank is never whitespace: most paths are only that.
				if (C > TEXT(' ') && C < 0x7F) { continue; }
				if (C < 0x20 || FChar::IsWhitespace(C)) { return true; }
			}
			return false;
		}
	}

	// Writes Class'Path', or None for null. The whole text is quoted and escaped when the path
	// holds a character at which a reader of bare references would stop.
	FString ExportPathOf(const UObject* Object)
	{
		if (!Object) { return TEXT("None"); }
		const FString Path = Object->GetPathName();
		// Made by appending: a package's array of thousands of nodes writes one of these for each.
		FString Text = Object->GetClass()->GetPathName();
		Text.Reserve(Text.Len() + Path.Len() + 2);
		Text.AppendChar(TEXT('\''));
		Text += Path;
		Text.AppendChar(TEXT('\''));
		return NeedsQuotedReference(Path) ? PropertyText::QuoteString(Text) : Text;
	}

	FString ReferenceToken(const FString& Path)
	{
		return NeedsQuotedReference(Path) ? PropertyText::QuoteString(Path) : Path;
	}

	// Splits at the first quote and requires another as the last character. For "Class'Path'"
	// Quote is 5 and the length 11, so the path is the 4 characters from index 6. A text starting
	// with a quote, or holding a single one at its end, is refused, and the outputs are then left
	// untouched.
	bool SplitExportText(const FString& Text, FString& OutClass, FString& OutPath)
	{
		const int32 Quote = Text.Find(TEXT("'"));
		if (Quote <= 0 || Text.Len() < Quote + 2 || !Text.EndsWith(TEXT("'"))) { return false; }
		// A class is a top-level object: a ':' before the first quote means the quote is inside a sub-object's name.
		const FString Class = Text.Left(Quote);
		if (Class.Contains(TEXT(":"))) { return false; }
		OutClass = Class;
		OutPath = Text.Mid(Quote + 1, Text.Len() - Quote - 2);
		return true;
	}
}

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	if (!Name || !*Name) { return nullptr; }
	const FString Text = StripExportText(FString(Name));
	// A name that starts with '/' is absolute and ignores InOuter. Without an outer, a relative
	// name must begin with a top-level object.
	if (InOuter && !Text.StartsWith(TEXT("/"))) { return FindObjectBelow(Class, InOuter, Text, ExactClass); }
	return FindObjectByPath(Class, Text, ExactClass);
}

UObject* StaticFindObject(UClass* Class, FTopLevelAssetPath ObjectPath, bool ExactClass)
{
	return ObjectPath.IsValid() ? StaticFindObject(Class, nullptr, *ObjectPath.ToString(), ExactClass) : nullptr;
}

UObject* StaticFindObjectChecked(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass)
{
	UObject* Result = StaticFindObject(Class, InOuter, Name, ExactClass);
	checkf(Result, TEXT("Failed to find object '%s %s'"), Class ? *Class->GetName() : TEXT("Object"), Name ? Name : TEXT(""));
	return Result;
}

UObject* StaticFindObjectSafe(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass) { return StaticFindObject(Class, InOuter, Name, ExactClass); }

// Looks up one exact name directly under InOuter, with no path parsing; a null InOuter means the
// top level. Finding an object that has an excluded flag counts as finding nothing.
UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool ExactClass, EObjectFlags ExclusiveFlags, EInternalObjectFlags ExclusiveInternalFlags)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	UObjectBase* Found = FObjectRegistry::Get().FindChild(InOuter, InName);
	UObject* Object = Found ? static_cast<UObject*>(Found) : nullptr;
	if (!Object || Object->HasAnyFlags(ExclusiveFlags) || !ClassMatches(Object, Class, ExactClass)) { return nullptr; }
	return Object;
}

// Text with a '/', '.' or ':' is treated as a path and has at most one answer. A bare name may
// match several objects: the first match wins, unless NativeFirst is given and another match lives
// in a script package.
UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name, EFindFirstObjectOptions Options, ELogVerbosity::Type AmbiguousMessageVerbosity, const TCHAR* InCurrentOperation)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	if (!Name || !*Name) { return nullptr; }
	const FString Text = StripExportText(FString(Name));
	const bool bExact = (Options & EFindFirstObjectOptions::ExactClass) != EFindFirstObjectOptions::None;
	if (Text.Contains(TEXT("/")) || Text.Contains(TEXT(".")) || Text.Contains(TEXT(":"))) { return FindObjectByPath(Class, Text, bExact); }
	if (Text.Len() >= NAME_SIZE) { return nullptr; }
	const TArray<UObjectBase*>* Candidates = FObjectRegistry::Get().FindByShortName(FName(*Text));
	if (!Candidates) { return nullptr; }
	TArray<UObject*> Matches;
	for (UObjectBase* Candidate : *Candidates)
	{
		UObject* Object = static_cast<UObject*>(Candidate);
		if (ClassMatches(Object, Class, bExact)) { Matches.Add(Object); }
	}
	if (Matches.Num() == 0) { return nullptr; }
	UObject* Result = Matches[0];
	if ((Options & EFindFirstObjectOptions::NativeFirst) != EFindFirstObjectOptions::None)
	{
		for (UObject* Match : Matches)
		{
			if (FPackageName::IsScriptPackage(Match->GetOutermost()->GetName())) { Result = Match; break; }
		}
	}
	// Ambiguity is judged after the class filter, so equal names of other classes cause no
	// warning.
	if (Matches.Num() > 1 && AmbiguousMessageVerbosity != ELogVerbosity::NoLogging)
	{
		FString Others;
		for (UObject* Match : Matches) { if (Match != Result) { Others += TEXT(" ") + Match->GetPathName(); } }
		UE_LOG(LogUObjectGlobals, Warning, TEXT("StaticFindFirstObject: ambiguous name %s%s%s; returning %s, also found:%s"), *Text,
			InCurrentOperation ? TEXT(" while ") : TEXT(""), InCurrentOperation ? InCurrentOperation : TEXT(""), *Result->GetPathName(), *Others);
	}
	if (Matches.Num() > 1 && (Options & EFindFirstObjectOptions::EnsureIfAmbiguous) != EFindFirstObjectOptions::None)
	{
		ensureMsgf(false, TEXT("Ambiguous object name"));
	}
	return Result;
}

UObject* UClass::TryFindTypeSlow(UClass* TypeClass, const FString& InPathNameOrShortName, EFindFirstObjectOptions InOptions)
{
	const FString Text = InPathNameOrShortName.TrimStartAndEnd();
	if (Text.StartsWith(TEXT("/"))) { return StaticFindObject(TypeClass, nullptr, *Text, (InOptions & EFindFirstObjectOptions::ExactClass) != EFindFirstObjectOptions::None); }
	return StaticFindFirstObject(TypeClass, *Text, InOptions);
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace
{
	bool IsQuiet(uint32 LoadFlags) { return (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) != 0; }

	/** "/Game/X/A" names the asset "/Game/X/A.A". */
	FString CompleteObjectPath(const FString& Path)
	{
		if (Path.StartsWith(TEXT("/")) && !Path.Contains(TEXT(".")) && !Path.Contains(TEXT(":")))
		{
			return Path + TEXT(".") + FPackageName::GetShortName(Path);
		}
		return Path;
	}
}

// Looks in memory first, then loads the package and looks again, then tries redirectors. Class is
// checked last, on whatever was found. Every failure goes through Fail, which returns null and
// warns unless the load flags ask for silence.
UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags, UPackageMap* Sandbox, bool bAllowObjectReconciliation, const FLinkerInstancingContext* InstancingContext)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	const FString Text = StripExportText(FString(Name ? Name : TEXT("")));
	UClass* WantedClass = Class ? Class : UObject::StaticClass();
	auto Fail = [&](const FString& Shown) -> UObject*
	{
		if (!IsQuiet(LoadFlags)) { UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find object '%s %s'"), *WantedClass->GetName(), *Shown); }
		return nullptr;
	};
	if (Text.IsEmpty()) { return Fail(Text); }

	FString Path = Text;
	// A relative name is completed with the outer's path; without an outer it names nothing that
	// could be loaded.
	if (InOuter && !Text.StartsWith(TEXT("/"))) { Path = InOuter->GetPathName() + TEXT(".") + Text; }
	else if (!Text.StartsWith(TEXT("/"))) { return Fail(Text); }
	Path = CompleteObjectPath(Path);

	// Searched without a class so that a redirector sitting at this path is seen and can be
	// followed further down.
	UObject* Found = FindObjectByPath(nullptr, Path, false);
	if (!Found)
	{
		// A path may be longer than a name; a package's name may not.
		const FString PackageName = FPackageName::ObjectPathToPackageName(Path);
		if (PackageName.Len() >= NAME_SIZE) { return Fail(Path); }
		UPackage* Existing = FindPackage(nullptr, *PackageName);
		// A package already in memory is not loaded again: if the object was not in it, only a
		// redirector can still lead to one.
		if (!Existing && FPackageName::IsValidLongPackageName(PackageName) && FPackageName::DoesPackageExist(PackageName))
		{
			// The result of the load is not used; the second lookup decides whether the object
			// arrived.
			LoadPackage(nullptr, *PackageName, LoadFlags);
			Found = FindObjectByPath(nullptr, Path, false);
		}
	}
	// An old path of a moved asset leads on to it, unless the caller asks for what could be the redirector itself.
	if (!Found) { Found = FindThroughRedirector(Path); }
	else if (Cast<UObjectRedirector>(Found) && !Found->IsA(WantedClass)) { Found = UE::StandIn::FollowRedirectors(Found); }
	if (!Found || !Found->IsA(WantedClass)) { return Fail(Path); }
	return Found;
}

// Asking for a UClass makes the cast below valid, since StaticLoadObject returns null for anything
// else. A null BaseClass accepts every class.
UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags, UPackageMap* Sandbox)
{
	UClass* Class = (UClass*)StaticLoadObject(UClass::StaticClass(), InOuter, Name, Filename, LoadFlags, Sandbox);
	if (Class && BaseClass && !Class->IsChildOf(BaseClass))
	{
		if (!IsQuiet(LoadFlags)) { UE_LOG(LogUObjectGlobals, Warning, TEXT("LoadClass: %s is not a child class of %s"), *Class->GetPathName(), *BaseClass->GetPathName()); }
		return nullptr;
	}
	return Class;
}

// ---------------------------------------------------------------------------------------------
// Packages

UPackage* GetTransientPackage()
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	// Made on first use and rooted, so it outlives garbage collection for as long as the registry
	// refers to it.
	if (!Registry.TransientPackage)
	{
		Registry.TransientPackage = NewObject<UPackage>(nullptr, UPackage::StaticClass(), FName(TEXT("/Engine/Transient")), RF_Transient | RF_Public);
		Registry.TransientPackage->AddToRoot();
	}
	return Registry.TransientPackage;
}

// Returns the package of that name if there is one, so repeated calls give the same object and do
// not reach NewObject's check for taken names. An empty or null name gets a numbered
// "/Temp/Untitled" name.
UPackage* CreatePackage(const TCHAR* PackageName)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	FString Name = PackageName ? FString(PackageName) : FString();
	if (Name.IsEmpty())
	{
		Name = MakeUniqueObjectName(nullptr, UPackage::StaticClass(), FName(TEXT("/Temp/Untitled"))).ToString();
	}
	if (UPackage* Existing = FindPackage(nullptr, *Name)) { return Existing; }
	return NewObject<UPackage>(nullptr, UPackage::StaticClass(), FName(*Name), RF_Public);
}

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	// An over-long name cannot belong to a package, so it is answered with null before an FName is
	// made from it.
	if (!PackageName || !*PackageName || FCString::Strlen(PackageName) >= NAME_SIZE) { return nullptr; }
	return (UPackage*)StaticFindObjectFast(UPackage::StaticClass(), InOuter, FName(PackageName));
}

// ---------------------------------------------------------------------------------------------
// Duplication

UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName, EObjectFlags FlagMask, UClass* DestClass)
{
	check(IsInGameThread());
	if (!SourceObject) { return nullptr; }
	// The default-object and archetype flags are dropped: a duplicate of a template is an ordinary
	// object.
	const EObjectFlags KeptFlags = FlagMask & RF_Load & ~(RF_ClassDefaultObject | RF_ArchetypeObject);
	UClass* RootClass = DestClass ? DestClass : SourceObject->GetClass();
	const FName RootName = DestName.IsNone() ? MakeUniqueObjectName(DestOuter, RootClass, SourceObject->GetFName()) : DestName;
	UObject* Root = NewObject<UObject>(DestOuter, RootClass, RootName, SourceObject->GetFlags() & KeptFlags);

	TMap<UObject*, UObject*> Map;
	Map.Add(const_cast<UObject*>(SourceObject), Root);
	TArray<TPair<UObject*, UObject*>> Pairs;
	Pairs.Add(TPair<UObject*, UObject*>(const_cast<UObject*>(SourceObject), Root));
	TArray<UObject*> Descendants;
	GetObjectsWithOuter(SourceObject, Descendants, true);
	for (UObject* Source : Descendants)
	{
		if (Source->HasAnyFlags(RF_Transient | RF_DuplicateTransient)) { continue; }
		// Descendants come parents first, so the outer's copy is already in the map. If the outer
		// was left out, as a transient object is, its children find no entry and are left out too.
		UObject* const* NewOuter = Map.Find(Source->GetOuter());
		if (!NewOuter) { continue; }
		// Making the outer may already have created this child as a default sub-object. It is
		// reused when the classes agree; a child of another class keeps the name, and the source
		// object is not copied.
		UObject* Copy = StaticFindObjectFast(nullptr, *NewOuter, Source->GetFName());
		if (!Copy || Copy->GetClass() != Source->GetClass())
		{
			if (Copy) { continue; }
			Copy = NewObject<UObject>(*NewOuter, Source->GetClass(), Source->GetFName(), Source->GetFlags() & KeptFlags);
		}
		Map.Add(Source, Copy);
		Pairs.Add(TPair<UObject*, UObject*>(Source, Copy));
	}
	for (const TPair<UObject*, UObject*>& Pair : Pairs)
	{
		CopyReflectedProperties(Pair.Value, Pair.Key);
		FStringOutputDevice Custom;
		// State that is not held in reflected properties travels as text, written by the source
		// and read back by the copy.
		Pair.Key->ExportCustomProperties(Custom, 0);
		if (!Custom.IsEmpty()) { Pair.Value->ImportCustomProperties(*Custom, GWarn); }
	}
	for (const TPair<UObject*, UObject*>& Pair : Pairs) { RemapObjectReferences(Pair.Value, Map); }
	// Runs once all references are redirected, so an override sees the finished tree and not a
	// half-copied one.
	for (const TPair<UObject*, UObject*>& Pair : Pairs) { Pair.Value->PostDuplicate(false); }
	return Root;
}

// ---------------------------------------------------------------------------------------------
// Iteration

FObjectIterator::FObjectIterator(UClass* InClass, bool bOnlyGCedObjects, EObjectFlags AdditionalExclusionFlags, EInternalObjectFlags InInternalExclusionFlags)
	: FObjectIterator(InClass, AdditionalExclusionFlags, true)
{
}

FObjectIterator::FObjectIterator(UClass* InClass, EObjectFlags InExclusionFlags, bool bInIncludeDerived)
	: Class(InClass), ExclusionFlags(InExclusionFlags), bIncludeDerived(bInIncludeDerived)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	// Moves to the first match at once, so a new iterator either stands on an object or has
	// already ended with Current null.
	Advance();
}

void FObjectIterator::Advance()
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	Current = nullptr;
	// The count is read again on every step, so objects that extend the registry while a loop is
	// running are visited too.
	while (++Index < Registry.Num())
	{
		UObjectBase* Base = Registry.At(Index);
		if (!Base || Base->IsGarbage() || !Base->GetClass() || Base->HasAnyFlags(ExclusionFlags)) { continue; }
		UObject* Object = static_cast<UObject*>(Base);
		// An object that its outer and name no longer lead to cannot be found by path, so
		// iteration leaves it out as well.
		if (Registry.FindChild(Object->GetOuter(), Object->GetFName()) != Base) { continue; } // hidden
		if (Class && !(bIncludeDerived ? Object->IsA(Class) : Object->GetClass() == Class)) { continue; }
		Current = Object;
		return;
	}
}

// Appends the children of Outer to Results, and with bIncludeNestedObjects everything below them.
// A null Outer lists the packages.
void GetObjectsWithOuter(const UObjectBase* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	const int32 Start = Results.Num();
	if (const TArray<UObjectBase*>* Children = Registry.FindChildren(Outer))
	{
		for (UObjectBase* Child : *Children) { Results.Add(static_cast<UObject*>(Child)); }
	}
	if (bIncludeNestedObjects)
	{
		// Results doubles as the queue: children found at Index are appended and reached later by
		// the same loop. With A and B under the outer and C under A the order is A, B, C, so
		// parents precede their children, which StaticDuplicateObject depends on.
		for (int32 Index = Start; Index < Results.Num(); ++Index)
		{
			if (const TArray<UObjectBase*>* Children = Registry.FindChildren(Results[Index]))
			{
				for (UObjectBase* Child : *Children) { Results.Add(static_cast<UObject*>(Child)); }
			}
		}
	}
	// Filtering comes after the walk, so the children of an excluded object are still collected.
	if (ExclusionFlags != RF_NoFlags)
	{
		Results.RemoveAll([ExclusionFlags](UObject* Object) { return Object->HasAnyFlags(ExclusionFlags); });
	}
}

void ForEachObjectWithOuter(const UObjectBase* Outer, TFunctionRef<void(UObject*)> Operation, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	TArray<UObject*> Objects;
	// The list is complete before Operation runs, so objects it creates neither disturb the loop
	// nor get visited.
	GetObjectsWithOuter(Outer, Objects, bIncludeNestedObjects, ExclusionFlags, ExclusionInternalFlags);
	for (UObject* Object : Objects) { Operation(Object); }
}

// Searches direct children only. With a name there is a single candidate, which must also match
// the class; without one, the first child of the class is returned.
UObject* FindObjectWithOuter(const UObjectBase* Outer, const UClass* ClassToLookFor, FName NameToLookFor)
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	if (!NameToLookFor.IsNone())
	{
		UObjectBase* Found = Registry.FindChild(Outer, NameToLookFor);
		UObject* Object = Found ? static_cast<UObject*>(Found) : nullptr;
		return Object && (!ClassToLookFor || Object->IsA(ClassToLookFor)) ? Object : nullptr;
	}
	if (const TArray<UObjectBase*>* Children = Registry.FindChildren(Outer))
	{
		for (UObjectBase* Child : *Children)
		{
			UObject* Object = static_cast<UObject*>(Child);
			if (!ClassToLookFor || Object->IsA(ClassToLookFor)) { return Object; }
		}
	}
	return nullptr;
}

void GetObjectsWithPackage(const UPackage* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	GetObjectsWithOuter(Outer, Results, bIncludeNestedObjects, ExclusionFlags, ExclusionInternalFlags);
}

void ForEachObjectWithPackage(const UPackage* Outer, TFunctionRef<bool(UObject*)> Operation, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	TArray<UObject*> Objects;
	GetObjectsWithOuter(Outer, Objects, bIncludeNestedObjects, ExclusionFlags, ExclusionInternalFlags);
	// Unlike ForEachObjectWithOuter, Operation can end the walk early by returning false.
	for (UObject* Object : Objects) { if (!Operation(Object)) { return; } }
}

void GetObjectsOfClass(const UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses, EObjectFlags ExcludeFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	// Packages are the objects without an outer: their list is kept, so asking for them walks no other object.
	if (ClassToLookFor && ClassToLookFor->IsChildOf(UPackage::StaticClass()))
	{
		if (const TArray<UObjectBase*>* Packages = FObjectRegistry::Get().FindChildren(nullptr))
		{
			for (UObjectBase* Base : *Packages)
			{
				UObject* Object = static_cast<UObject*>(Base);
				// The same exclusions as in FObjectIterator::Advance, needed here because this
				// branch does not go through the iterator.
				if (Object->IsGarbage() || Object->HasAnyFlags(ExcludeFlags) || !Object->GetClass()) { continue; }
				if (bIncludeDerivedClasses ? Object->IsA(ClassToLookFor) : Object->GetClass() == ClassToLookFor) { Results.Add(Object); }
			}
		}
		return;
	}
	for (FObjectIterator It(const_cast<UClass*>(ClassToLookFor), false, ExcludeFlags); It; ++It)
	{
		// The iterator includes derived classes, so an exact match is enforced here.
		if (bIncludeDerivedClasses || It->GetClass() == ClassToLookFor) { Results.Add(*It); }
	}
}

void ForEachObjectOfClass(const UClass* ClassToLookFor, TFunctionRef<void(UObject*)> Operation, bool bIncludeDerivedClasses, EObjectFlags ExcludeFlags, EInternalObjectFlags ExclusionInternalFlags)
{
	TArray<UObject*> Objects;
	GetObjectsOfClass(ClassToLookFor, Objects, bIncludeDerivedClasses, ExcludeFlags, ExclusionInternalFlags);
	for (UObject* Object : Objects) { Operation(Object); }
}

void GetDerivedClasses(const UClass* ClassToLookFor, TArray<UClass*>& Results, bool bRecursive)
{
	for (FObjectIterator It(UClass::StaticClass(), false, RF_NoFlags); It; ++It)
	{
		UClass* Class = (UClass*)*It;
		// IsChildOf is also true for the class itself, which is not one of its derived classes.
		if (Class == ClassToLookFor) { continue; }
		if (bRecursive ? Class->IsChildOf(ClassToLookFor) : Class->GetSuperClass() == ClassToLookFor) { Results.Add(Class); }
	}
}

// Returns Class itself when it is native, and null for a null class or a chain without a native
// one.
UClass* GetParentNativeClass(UClass* Class)
{
	while (Class && !Class->IsNative()) { Class = Class->GetSuperClass(); }
	return Class;
}
