/*
 * Translates graph pins to and from their T3D text. Writing has two routes that have to give the
 * same tokens: MakeT3DPinRecord copies a pin into a record of texts, ids and flags, while
 * AppendT3DPinLine writes the line straight from the pin. Reading goes from ApplyT3DPinRecord
 * through ApplyT3DPinType to ResolveT3DObjectText, which finds or loads the named objects. The
 * text of a pin's default or sub-category object that does not resolve is kept on the pin and
 * written back on export. Object texts of types and class defaults are cached per thread, for an
 * export scope or for one package write.
 */
#include "StandIn/EdGraphPinText.h"
#include "StandIn/Redirectors.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "StandIn/T3DValue.h"
#include "../T3D/T3DPinLineWriter.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "StandIn/PackageFile.h"

namespace UE::StandIn
{
	namespace
	{
		/** The forms of an object's text: a reference with its class, a quoted path, the bare path. */
		enum EObjectTextForm : int32 { WithClass, QuotedPath, PathName };

		/** The texts of types (classes, structs, enums) while an export runs on this thread, by object and form. */
		struct FExportTextCache
		{
			// Keyed by address, so an entry holds good only while the object lives and keeps its
			// path; that is why a cache lasts no longer than one export or one package write.
			TMap<TPair<const UObject*, int32>, FString> Objects;
		};
		// Set by the outermost FScopedT3DExportTextCache on this thread, null outside of any
		// scope.
		thread_local FExportTextCache* GExportTextCache = nullptr;

		/** The texts kept through one package write on this thread, and the write they belong to. */
		thread_local FExportTextCache GPackageWriteCache;
		// Zero means that no write has used the cache yet; ActiveExportTextCache takes zero as "no
		// write running" too, and returns before comparing it.
		thread_local uint64 GPackageWriteCacheOwner = 0;

		/** The cache of the export running on this thread: a scope's, else the current package write's, else none. */
		FExportTextCache* ActiveExportTextCache()
		{
			if (GExportTextCache) { return GExportTextCache; }
			const uint64 Write = GetCurrentPackageWrite();
			if (Write == 0) { return nullptr; }
			// A different write has begun: objects may have been renamed or destroyed since the
			// last one, so its texts are thrown away.
			if (GPackageWriteCacheOwner != Write)
			{
				GPackageWriteCache.Objects.Reset();
				GPackageWriteCacheOwner = Write;
			}
			return &GPackageWriteCache;
		}

		// None becomes an empty text, not the word "None"; TextName turns the empty text back into
		// None.
		FString NameText(FName Name)
		{
			return Name.IsNone() ? FString() : Name.ToString();
		}

		FName TextName(const FString& Text)
		{
			return Text.IsEmpty() ? FName() : FName(*Text);
		}

		/** An object member of the pin type: the object, or the text kept for one that did not resolve. */
		FString ObjectOrUnresolved(const UObject* Object, const FString& Unresolved)
		{
			// A resolved object wins over a kept text.
			if (Object)
			{
				return MakeT3DObjectText(Object);
			}
			return Unresolved.IsEmpty() ? FString(TEXT("None")) : Unresolved;
		}

		// True when none of the three members is set. AppendT3DPinLine writes "()" on this answer
		// without calling MemberReferenceText, so a member added there has to be tested here as
		// well.
		bool IsEmptyMemberReference(const FSimpleMemberReference& Reference)
		{
			return !Reference.MemberParent && Reference.MemberName.IsNone() && !Reference.MemberGuid.IsValid();
		}

		// Lists just the members that are set: a reference with only a name gives a list with the
		// single member MemberName.
		FString MemberReferenceText(const FSimpleMemberReference& Reference)
		{
			if (IsEmptyMemberReference(Reference))
			{
				return TEXT("()"); // most pins: written without building the empty list
			}
			FT3DValue Value = FT3DValue::MakeList();
			if (Reference.MemberParent)
			{
				Value.AddMember(TEXT("MemberParent"), FT3DValue::MakeBare(MakeT3DObjectText(Reference.MemberParent)));
			}
			if (!Reference.MemberName.IsNone())
			{
				Value.AddMember(TEXT("MemberName"), FT3DValue::MakeString(Reference.MemberName.ToString()));
			}
			if (Reference.MemberGuid.IsValid())
			{
				Value.AddMember(TEXT("MemberGuid"), FT3DValue::MakeBare(Reference.MemberGuid.ToString(EGuidFormats::Digits)));
			}
			return Value.ToText();
		}

		void ReadMemberReference(const FString& Raw, FSimpleMemberReference& Out)
		{
			// Members that the text does not name come out unset instead of keeping their earlier
			// values.
			Out.Reset();
			const FT3DValue Value = ParseT3DValue(Raw);
			if (const FT3DValue* Parent = Value.FindMember(TEXT("MemberParent")))
			{
				Out.MemberParent = ResolveT3DObjectText(Parent->ToText());
			}
			if (const FT3DValue* Name = Value.FindMember(TEXT("MemberName")))
			{
				Out.MemberName = TextName(Name->AsString());
			}
			if (const FT3DValue* Guid = Value.FindMember(TEXT("MemberGuid")))
			{
				ParseT3DGuid(Guid->AsString(), Out.MemberGuid);
			}
		}

		// Decides, here and in AppendT3DPinLine, whether the short form "()" is enough.
		bool IsDefaultTerminal(const FEdGraphTerminalType& Terminal)
		{
			return Terminal == FEdGraphTerminalType();
		}

		// Unlike a member reference, a terminal type that differs from the default anywhere is
		// written with all six members: if just bTerminalIsConst is set, the empty categories and
		// the None object are listed too.
		FString TerminalTypeText(const FEdGraphTerminalType& Terminal)
		{
			if (IsDefaultTerminal(Terminal))
			{
				return TEXT("()");
			}
			FT3DValue Value = FT3DValue::MakeList();
			Value.AddMember(TEXT("TerminalCategory"), FT3DValue::MakeString(NameText(Terminal.TerminalCategory)));
			Value.AddMember(TEXT("TerminalSubCategory"), FT3DValue::MakeString(NameText(Terminal.TerminalSubCategory)));
			Value.AddMember(TEXT("TerminalSubCategoryObject"), FT3DValue::MakeBare(MakeT3DObjectText(Terminal.TerminalSubCategoryObject.Get())));
			Value.AddMember(TEXT("bTerminalIsConst"), FT3DValue::MakeBare(T3DBoolText(Terminal.bTerminalIsConst)));
			Value.AddMember(TEXT("bTerminalIsWeakPointer"), FT3DValue::MakeBare(T3DBoolText(Terminal.bTerminalIsWeakPointer)));
			Value.AddMember(TEXT("bTerminalIsUObjectWrapper"), FT3DValue::MakeBare(T3DBoolText(Terminal.bTerminalIsUObjectWrapper)));
			return Value.ToText();
		}

		void ReadTerminalType(const FString& Raw, FEdGraphTerminalType& Out)
		{
			// Starts from the default, so "()" and lists that lack some members read back with
			// default values for the rest.
			Out = FEdGraphTerminalType();
			const FT3DValue Value = ParseT3DValue(Raw);
			auto ReadBool = [&Value](const TCHAR* Key, bool& Target) {
				if (const FT3DValue* Member = Value.FindMember(Key)) { ParseT3DBool(Member->AsString(), Target); }
			};
			if (const FT3DValue* Member = Value.FindMember(TEXT("TerminalCategory"))) { Out.TerminalCategory = TextName(Member->AsString()); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("TerminalSubCategory"))) { Out.TerminalSubCategory = TextName(Member->AsString()); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("TerminalSubCategoryObject"))) { Out.TerminalSubCategoryObject = ResolveT3DObjectText(Member->ToText()); }
			ReadBool(TEXT("bTerminalIsConst"), Out.bTerminalIsConst);
			ReadBool(TEXT("bTerminalIsWeakPointer"), Out.bTerminalIsWeakPointer);
			ReadBool(TEXT("bTerminalIsUObjectWrapper"), Out.bTerminalIsUObjectWrapper);
		}

		// Returns string literals, so the pointer stays valid and no string is built.
		const TCHAR* ContainerText(EPinContainerType Type)
		{
			switch (Type)
			{
			case EPinContainerType::Array: return TEXT("Array");
			case EPinContainerType::Set: return TEXT("Set");
			case EPinContainerType::Map: return TEXT("Map");
			default: return TEXT("None");
			}
		}

		// The reverse of ContainerText, in any letter case; a text that is not one of the three
		// containers, the empty one included, reads as None.
		EPinContainerType ReadContainer(const FString& Text)
		{
			if (Text.Equals(TEXT("Array"), ESearchCase::IgnoreCase)) { return EPinContainerType::Array; }
			if (Text.Equals(TEXT("Set"), ESearchCase::IgnoreCase)) { return EPinContainerType::Set; }
			if (Text.Equals(TEXT("Map"), ESearchCase::IgnoreCase)) { return EPinContainerType::Map; }
			return EPinContainerType::None;
		}

		// Describes a pin by its node's name and its id, the two things ResolvePendingPinLinks
		// searches by. On false, for a null pin or one without a node, Out is left as it was, so
		// the result has to be checked before Out is used.
		bool ReferenceTo(const UEdGraphPin* Other, FT3DPinReference& Out)
		{
			if (!Other || !Other->GetOwningNodeUnchecked())
			{
				return false;
			}
			Out.NodeName = Other->GetOwningNodeUnchecked()->GetName();
			Out.PinId = Other->PinId;
			return true;
		}
	}

	namespace
	{
		/**
		 * Types and class defaults keep their paths through an export; other objects (a material node's expression)
		 * may not.
		 */
		template <typename FMakeText>
		const FString& CachedObjectTextRef(const UObject* Object, EObjectTextForm Form, FString& Scratch, FMakeText MakeText)
		{
			// The result refers either to Scratch or to an entry of the cache. Use it before
			// Scratch is written again or another text is cached, since a growing map may move its
			// entries. Object must not be null.
			FExportTextCache* const Cache = ActiveExportTextCache();
			if (!Cache || !(Object->IsA<UField>() || Object->HasAnyFlags(RF_ClassDefaultObject)))
			{
				Scratch = MakeText();
				return Scratch;
			}
			const TPair<const UObject*, int32> Key(Object, Form);
			if (const FString* Found = Cache->Objects.Find(Key))
			{
				return *Found;
			}
			return Cache->Objects.Add(Key, MakeText());
		}

		// For callers that keep the text: Scratch ends with this call, so the result is a copy.
		template <typename FMakeText>
		FString CachedObjectText(const UObject* Object, EObjectTextForm Form, FMakeText MakeText)
		{
			FString Scratch;
			return CachedObjectTextRef(Object, Form, Scratch, MakeText);
		}
	}

	// Only the outermost scope on a thread creates the cache. A scope opened inside it finds the
	// pointer set, shares that cache and leaves it alone when it ends, so the texts last until the
	// outer scope closes.
	FScopedT3DExportTextCache::FScopedT3DExportTextCache()
		: bOwner(GExportTextCache == nullptr)
	{
		if (bOwner) { GExportTextCache = new FExportTextCache(); }
	}

	FScopedT3DExportTextCache::~FScopedT3DExportTextCache()
	{
		if (bOwner)
		{
			delete GExportTextCache;
			// Back to null, so that ActiveExportTextCache falls back to the package write's cache
			// or to none, and the next scope becomes an owner.
			GExportTextCache = nullptr;
		}
	}

	namespace
	{
		/** The pin's default object as a reference, or the text kept for one that did not resolve. */
		const FString& DefaultObjectTextRef(const UEdGraphPin& Pin, FString& Scratch)
		{
			if (const UObject* DefaultObject = Pin.DefaultObject)
			{
				// The class path is left empty, which makes the quoted form. The form is part of
				// the cache key, so this text is not mixed up with the same object's text that
				// includes its class.
				return CachedObjectTextRef(DefaultObject, QuotedPath, Scratch, [DefaultObject] { return MakeT3DObjectReference(FString(), DefaultObject->GetPathName()); });
			}
			// Refers to the pin's own string, which is empty for a pin without a default object.
			return Pin.StandInUnresolvedDefaultObject;
		}

		// The copying variant, for records that may outlast the pin's present state.
		FString DefaultObjectText(const UEdGraphPin& Pin)
		{
			FString Scratch;
			return DefaultObjectTextRef(Pin, Scratch);
		}

		/** ObjectOrUnresolved without copying a kept text. */
		const FString& ObjectOrUnresolvedRef(const UObject* Object, const FString& Unresolved, FString& Scratch)
		{
			if (Object)
			{
				return CachedObjectTextRef(Object, WithClass, Scratch, [Object] { return MakeT3DObjectReference(Object->GetClass()->GetPathName(), Object->GetPathName()); });
			}
			if (Unresolved.IsEmpty())
			{
				// The word goes through Scratch because the function returns a reference: a
				// temporary string would be gone when the caller reads it.
				Scratch = TEXT("None");
				return Scratch;
			}
			return Unresolved;
		}
	}

	// The bare path, without class or quotes. Object must not be null, while MakeT3DObjectText
	// takes null and gives "None".
	FString MakeT3DPathName(const UObject* Object)
	{
		return CachedObjectText(Object, PathName, [Object] { return Object->GetPathName(); });
	}

	FString MakeT3DObjectText(const UObject* Object)
	{
		if (!Object)
		{
			return TEXT("None");
		}
		FString Scratch;
		// The temporary passed as the unresolved text is not what comes back, since Object is set
		// here; the result is copied out on return.
		return ObjectOrUnresolvedRef(Object, FString(), Scratch);
	}

	// Finds the object a reference names: first in memory, then as a class default object, and
	// last by loading its package. Null means that the text does not parse or that nothing was
	// found; ApplyT3DPinType and ApplyT3DPinRecord then keep the text.
	UObject* ResolveT3DObjectText(const FString& Raw)
	{
		FString ClassPath;
		FString ObjectPath;
		if (!ParseT3DObjectReference(Raw, ClassPath, ObjectPath))
		{
			return nullptr;
		}
		// A pin's type or default names a moved asset by its old path: it leads on to the asset.
		if (UObject* Found = StaticFindObject(UObject::StaticClass(), nullptr, *ObjectPath))
		{
			return UE::StandIn::FollowRedirectors(Found);
		}
		// Class default objects are made on first use: "/Script/Engine.Default__KismetSystemLibrary".
		int32 Dot = INDEX_NONE;
		if (ObjectPath.FindLastChar('.', Dot) && ObjectPath.Mid(Dot + 1).StartsWith(TEXT("Default__"), ESearchCase::CaseSensitive))
		{
			// Nine is the length of "Default__". In the path above the last dot is at index 14:
			// Left(15) gives "/Script/Engine." and Mid(24) gives "KismetSystemLibrary", together
			// the path of the class.
			const FString ClassObjectPath = ObjectPath.Left(Dot + 1) + ObjectPath.Mid(Dot + 1 + 9);
			if (UClass* Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *ClassObjectPath)))
			{
				return Class->GetDefaultObject();
			}
			// The class is not in memory, and no load is tried for a default object.
			return nullptr;
		}
		// "/Script/Engine.Missing" and a relative "Foo" stop here, while "/Game/Foo.Foo" goes on
		// to be loaded.
		if (ObjectPath.StartsWith(TEXT("/Script/")) || !ObjectPath.StartsWith(TEXT("/")))
		{
			return nullptr; // script objects are all in memory; relative names are not objects to load
		}
		return UE::StandIn::FollowRedirectors(StaticLoadObject(UObject::StaticClass(), nullptr, *ObjectPath));
	}

	// An empty text gives an empty string, which leaves the token out of a pin line. A text with a
	// key is written with namespace, key and source, so that it stays localizable; one without a
	// key is just a quoted string.
	FString MakeT3DTextValue(const FText& Text)
	{
		if (Text.IsEmpty())
		{
			return FString();
		}
		const FString Key = FTextInspector::GetKey(Text);
		if (Key.IsEmpty())
		{
			return QuoteT3DString(Text.ToString());
		}
		return MakeT3DTextLiteral(FTextInspector::GetNamespace(Text), Key, Text.ToString());
	}

	FText ParseT3DTextValue(const FString& Raw)
	{
		const FT3DValue Value = ParseT3DValue(Raw);
		// Only a call with exactly three arguments, namespace, key and source in this order, makes
		// a localizable text. Everything else is read as a plain string without a key.
		if (Value.Kind == ET3DValueKind::Call && Value.Text.Equals(TEXT("NSLOCTEXT"), ESearchCase::IgnoreCase) && Value.Items.Num() == 3)
		{
			return FText::AsLocalizable_Advanced(*Value.Items[0].Value.AsString(), *Value.Items[1].Value.AsString(), *Value.Items[2].Value.AsString());
		}
		return FText::FromString(T3DTextLiteralToString(Raw));
	}

	// Must agree with the PinType tokens in AppendT3DPinLine: a field added to one is needed in
	// the other, and in ApplyT3DPinType to be read back.
	FT3DPinType MakeT3DPinType(const FEdGraphPinType& Type)
	{
		FT3DPinType Record;
		Record.PinCategory = NameText(Type.PinCategory);
		Record.PinSubCategory = NameText(Type.PinSubCategory);
		Record.PinSubCategoryObject = ObjectOrUnresolved(Type.PinSubCategoryObject.Get(), Type.StandInUnresolvedSubCategoryObject);
		Record.PinSubCategoryMemberReference = MemberReferenceText(Type.PinSubCategoryMemberReference);
		Record.PinValueType = TerminalTypeText(Type.PinValueType);
		Record.ContainerType = ContainerText(Type.ContainerType);
		Record.bIsReference = Type.bIsReference;
		Record.bIsConst = Type.bIsConst;
		Record.bIsWeakPointer = Type.bIsWeakPointer;
		Record.bIsUObjectWrapper = Type.bIsUObjectWrapper;
		Record.bSerializeAsSinglePrecisionFloat = Type.bSerializeAsSinglePrecisionFloat;
		return Record;
	}

	void ApplyT3DPinType(FEdGraphPinType& Type, const FT3DPinType& Record)
	{
		// Reset first, so that an unresolved text kept from an earlier import does not stay beside
		// a newly resolved object.
		Type = FEdGraphPinType();
		Type.PinCategory = TextName(Record.PinCategory);
		Type.PinSubCategory = TextName(Record.PinSubCategory);
		if (UObject* SubCategoryObject = ResolveT3DObjectText(Record.PinSubCategoryObject))
		{
			Type.PinSubCategoryObject = SubCategoryObject;
		}
		else if (!ParseT3DValue(Record.PinSubCategoryObject).IsNone())
		{
			// Kept so that the next export writes the same reference again instead of "None". A
			// text that itself says None is not kept, as it names no object.
			Type.StandInUnresolvedSubCategoryObject = Record.PinSubCategoryObject;
		}
		ReadMemberReference(Record.PinSubCategoryMemberReference, Type.PinSubCategoryMemberReference);
		ReadTerminalType(Record.PinValueType, Type.PinValueType);
		Type.ContainerType = ReadContainer(Record.ContainerType);
		Type.bIsReference = Record.bIsReference;
		Type.bIsConst = Record.bIsConst;
		Type.bIsWeakPointer = Record.bIsWeakPointer;
		Type.bIsUObjectWrapper = Record.bIsUObjectWrapper;
		Type.bSerializeAsSinglePrecisionFloat = Record.bSerializeAsSinglePrecisionFloat;
	}

	// Takes a copy of the pin as texts, ids and flags; later changes to the pin do not reach the
	// record. Linked pins are described by node name and pin id, not by pointer.
	FT3DPinRecord MakeT3DPinRecord(const UEdGraphPin& Pin)
	{
		FT3DPinRecord Record;
		Record.PinId = Pin.PinId;
		Record.PinName = NameText(Pin.PinName);
		Record.PinFriendlyName = MakeT3DTextValue(Pin.PinFriendlyName);
		Record.PinToolTip = Pin.PinToolTip;
		Record.bIsOutput = Pin.Direction == EGPD_Output;

		Record.PinType = MakeT3DPinType(Pin.PinType);

		Record.DefaultValue = Pin.DefaultValue;
		Record.AutogeneratedDefaultValue = Pin.AutogeneratedDefaultValue;
		Record.DefaultObject = DefaultObjectText(Pin);
		Record.DefaultTextValue = MakeT3DTextValue(Pin.DefaultTextValue);

		// One Reference serves both loops, since ReferenceTo sets both of its fields whenever it
		// returns true.
		FT3DPinReference Reference;
		for (const UEdGraphPin* Other : Pin.LinkedTo)
		{
			if (ReferenceTo(Other, Reference)) { Record.LinkedTo.Add(Reference); }
		}
		for (const UEdGraphPin* SubPin : Pin.SubPins)
		{
			if (ReferenceTo(SubPin, Reference)) { Record.SubPins.Add(Reference); }
		}
		// The result doubles as the flag that tells a reader whether ParentPin holds anything.
		Record.bHasParentPin = ReferenceTo(Pin.ParentPin, Record.ParentPin);
		Record.bHasReferencePassThroughConnection = ReferenceTo(Pin.ReferencePassThroughConnection, Record.ReferencePassThroughConnection);
		Record.PersistentGuid = Pin.PersistentGuid;
		Record.bHidden = Pin.bHidden;
		Record.bNotConnectable = Pin.bNotConnectable;
		Record.bDefaultValueIsReadOnly = Pin.bDefaultValueIsReadOnly;
		Record.bDefaultValueIsIgnored = Pin.bDefaultValueIsIgnored;
		Record.bAdvancedView = Pin.bAdvancedView;
		Record.bOrphanedPin = Pin.bOrphanedPin;
		return Record;
	}

	namespace
	{
		/** The links that make references (see ReferenceTo), as the record's LinkedTo or SubPins writes them. */
		template <int32 Size>
		void WriteLinks(const TCHAR (&Key)[Size], const TArray<UEdGraphPin*>& Links, PinLine::FPinLineWriter& Line)
		{
			// The key and the opening bracket wait for the first link that has a node, so a list
			// with none writes nothing at all. For null, X and Y the key is followed by "(X,Y,),",
			// with X and Y as their references; the comma after the last one belongs to the
			// format.
			bool bOpened = false;
			for (const UEdGraphPin* Other : Links)
			{
				const UEdGraphNode* Node = Other ? Other->GetOwningNodeUnchecked() : nullptr;
				if (!Node) { continue; }
				if (!bOpened)
				{
					PinLine::WriteKey(Key, Line);
					Line.Add(TEXT('('));
					bOpened = true;
				}
				PinLine::AppendReference(Node->GetFName(), Other->PinId, Line);
				Line.Add(TEXT(','));
			}
			if (bOpened) { Line.Add(TEXT("),")); }
		}

		// The single-link counterpart of WriteLinks: a null pin or one without a node counts as
		// not set.
		template <int32 Size>
		void WriteLink(const TCHAR (&Key)[Size], const UEdGraphPin* Other, PinLine::FPinLineWriter& Line)
		{
			FT3DPinReference Reference;
			PinLine::WriteReferenceIfSet(Key, ReferenceTo(Other, Reference), Reference, Line);
		}
	}

	void AppendT3DPinLine(const UEdGraphPin& Pin, FString& Out)
	{
		using namespace PinLine;
		// The tokens in the order of the record writer's table (T3DPinRecord.cpp), each from the field that
		// MakeT3DPinRecord reads.
		FPinLineWriter Line;
		// The tokens stand between brackets, each followed by a comma, also the last one before
		// the closing bracket.
		Line.Add(TEXT('('));
		WriteGuid(TEXT("PinId"), Pin.PinId, Line);
		WriteQuotedNameIfSet(TEXT("PinName"), Pin.PinName, Line);
		WriteRawIfSet(TEXT("PinFriendlyName"), MakeT3DTextValue(Pin.PinFriendlyName), Line);
		WriteQuotedIfSet(TEXT("PinToolTip"), Pin.PinToolTip, Line);
		// An input pin gets no Direction token; the record tells the two apart by bIsOutput alone.
		if (Pin.Direction == EGPD_Output)
		{
			WriteKey(TEXT("Direction"), Line);
			Line.Add(TEXT("\"EGPD_Output\","));
		}
		const FEdGraphPinType& Type = Pin.PinType;
		WriteQuotedName(TEXT("PinType.PinCategory"), Type.PinCategory, Line);
		WriteQuotedName(TEXT("PinType.PinSubCategory"), Type.PinSubCategory, Line);
		// Most pins have no type object, member reference or terminal type: those are written as literals,
		// without making a string for each pin.
		FString Scratch;
		const UObject* SubCategoryObject = Type.PinSubCategoryObject.Get();
		// The shortcut has to give what ObjectOrUnresolvedRef would: "None" when there is neither
		// an object nor a kept text.
		if (!SubCategoryObject && Type.StandInUnresolvedSubCategoryObject.IsEmpty())
		{
			WriteKey(TEXT("PinType.PinSubCategoryObject"), Line);
			Line.Add(TEXT("None,"));
		}
		else
		{
			// The text may sit in Scratch, which DefaultObject uses again further down, so it has
			// to be written before that.
			WriteRaw(TEXT("PinType.PinSubCategoryObject"), ObjectOrUnresolvedRef(SubCategoryObject, Type.StandInUnresolvedSubCategoryObject, Scratch), Line);
		}
		if (IsEmptyMemberReference(Type.PinSubCategoryMemberReference))
		{
			WriteKey(TEXT("PinType.PinSubCategoryMemberReference"), Line);
			Line.Add(TEXT("(),"));
		}
		else
		{
			WriteRaw(TEXT("PinType.PinSubCategoryMemberReference"), MemberReferenceText(Type.PinSubCategoryMemberReference), Line);
		}
		if (IsDefaultTerminal(Type.PinValueType))
		{
			WriteKey(TEXT("PinType.PinValueType"), Line);
			Line.Add(TEXT("(),"));
		}
		else
		{
			WriteRaw(TEXT("PinType.PinValueType"), TerminalTypeText(Type.PinValueType), Line);
		}
		WriteKey(TEXT("PinType.ContainerType"), Line);
		const TCHAR* const Container = ContainerText(Type.ContainerType);
		// Container is a pointer, not a literal whose size is known to the compiler, so its length
		// is passed along.
		Line.Add(Container, FCString::Strlen(Container));
		Line.Add(TEXT(','));
		WriteBool(TEXT("PinType.bIsReference"), Type.bIsReference, Line);
		WriteBool(TEXT("PinType.bIsConst"), Type.bIsConst, Line);
		WriteBool(TEXT("PinType.bIsWeakPointer"), Type.bIsWeakPointer, Line);
		WriteBool(TEXT("PinType.bIsUObjectWrapper"), Type.bIsUObjectWrapper, Line);
		WriteBool(TEXT("PinType.bSerializeAsSinglePrecisionFloat"), Type.bSerializeAsSinglePrecisionFloat, Line);
		WriteQuotedIfSet(TEXT("DefaultValue"), Pin.DefaultValue, Line);
		WriteQuotedIfSet(TEXT("AutogeneratedDefaultValue"), Pin.AutogeneratedDefaultValue, Line);
		WriteRawIfSet(TEXT("DefaultObject"), DefaultObjectTextRef(Pin, Scratch), Line);
		WriteRawIfSet(TEXT("DefaultTextValue"), MakeT3DTextValue(Pin.DefaultTextValue), Line);
		WriteLinks(TEXT("LinkedTo"), Pin.LinkedTo, Line);
		WriteLinks(TEXT("SubPins"), Pin.SubPins, Line);
		WriteLink(TEXT("ParentPin"), Pin.ParentPin, Line);
		WriteLink(TEXT("ReferencePassThroughConnection"), Pin.ReferencePassThroughConnection, Line);
		WriteGuid(TEXT("PersistentGuid"), Pin.PersistentGuid, Line);
		WriteBool(TEXT("bHidden"), Pin.bHidden, Line);
		WriteBool(TEXT("bNotConnectable"), Pin.bNotConnectable, Line);
		WriteBool(TEXT("bDefaultValueIsReadOnly"), Pin.bDefaultValueIsReadOnly, Line);
		WriteBool(TEXT("bDefaultValueIsIgnored"), Pin.bDefaultValueIsIgnored, Line);
		WriteBool(TEXT("bAdvancedView"), Pin.bAdvancedView, Line);
		WriteBool(TEXT("bOrphanedPin"), Pin.bOrphanedPin, Line);
		Line.Add(TEXT(')'));
		// Out receives the finished line in one piece, after whatever it already holds.
		Line.AppendTo(Out);
	}

	// Sets the pin's own data from a record. Links, sub-pins and the parent are not set here,
	// because they need other pins to exist: UEdGraphNode::StandInImportCustomBlock handles them
	// after this call.
	void ApplyT3DPinRecord(UEdGraphPin& Pin, const FT3DPinRecord& Record)
	{
		// A record without a valid id gets a new one, so that FindPinById can tell the pin from
		// others.
		Pin.PinId = Record.PinId.IsValid() ? Record.PinId : FGuid::NewGuid();
		Pin.PinName = TextName(Record.PinName);
		Pin.PinFriendlyName = Record.PinFriendlyName.IsEmpty() ? FText() : ParseT3DTextValue(Record.PinFriendlyName);
		Pin.PinToolTip = Record.PinToolTip;
		Pin.Direction = Record.bIsOutput ? EGPD_Output : EGPD_Input;

		ApplyT3DPinType(Pin.PinType, Record.PinType);

		Pin.DefaultValue = Record.DefaultValue;
		Pin.AutogeneratedDefaultValue = Record.AutogeneratedDefaultValue;
		Pin.DefaultObject = Record.DefaultObject.IsEmpty() ? nullptr : ResolveT3DObjectText(Record.DefaultObject);
		// Relies on DefaultObject having been set just above. If the object was found, or the
		// record names none, the kept text is cleared; if the lookup failed, DefaultObject is null
		// and the text stays for the next export.
		Pin.StandInUnresolvedDefaultObject = (Pin.DefaultObject || Record.DefaultObject.IsEmpty()) ? FString() : Record.DefaultObject;
		Pin.DefaultTextValue = Record.DefaultTextValue.IsEmpty() ? FText() : ParseT3DTextValue(Record.DefaultTextValue);
		Pin.PersistentGuid = Record.PersistentGuid;
		Pin.bHidden = Record.bHidden;
		Pin.bNotConnectable = Record.bNotConnectable;
		Pin.bDefaultValueIsReadOnly = Record.bDefaultValueIsReadOnly;
		Pin.bDefaultValueIsIgnored = Record.bDefaultValueIsIgnored;
		Pin.bAdvancedView = Record.bAdvancedView;
		Pin.bOrphanedPin = Record.bOrphanedPin;
	}
}
