/*
 * Reads the text of a graph pin into an FT3DPinRecord and writes it back, driven by one table,
 * GTokens, that pairs each key with a reader and a writer. Reading parses the text into a value
 * tree and hands its members to ApplyToken; writing walks the table from top to bottom, so output
 * order comes from the table and not from the input. Keys the table doesn't know are kept with the
 * known key they followed, which lets the writer put them back in place. Older nodes, whose pins
 * are nested objects, go through the same readers and end as the same records.
 */
#include "StandIn/T3DPinRecord.h"

#include "StandIn/T3DDocument.h"
#include "StandIn/T3DValue.h"
#include "T3DPinLineWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace UE::StandIn
{
	namespace
	{
		using namespace PinLine;

		using FReadToken = void (*)(FT3DPinRecord&, const FT3DValue&);
		using FWriteToken = void (*)(const FT3DPinRecord&, FPinLineWriter&);

		/** One token of the pin line, in the editor's order. */
		struct FTokenSpec
		{
			// Matched without regard to case when reading, and handed back by ApplyToken as the
			// canonical spelling. The Write lambdas spell out their own key, so a rename has to
			// change both.
			const TCHAR* Key;
			// Sets the fields behind this key from the parsed value. A key that occurs twice runs
			// its reader twice on the same record.
			FReadToken Read;
			// Adds the token with its trailing comma, or nothing at all when the field needs no
			// text: Direction is written for output pins only.
			FWriteToken Write;
		};

		// Quoted text comes back unescaped and bare text as it stands; a list or call comes back
		// as its written form.
		FString ReadString(const FT3DValue& Value)
		{
			return Value.AsString();
		}

		/** Names: a bare None is no name. */
		FString ReadName(const FT3DValue& Value)
		{
			// The Kind test matters because a quoted "None" is a real name and must survive, while
			// the bare word means the name is unset.
			return (Value.Kind == ET3DValueKind::Bare && Value.IsNone()) ? FString() : Value.AsString();
		}

		/** Raw object or text values; empty when the text says there is none. */
		FString ReadRaw(const FT3DValue& Value)
		{
			// ToText keeps quotes and escapes, so the stored text can go back into a pin line
			// without being quoted again.
			return Value.IsNone() ? FString() : Value.ToText();
		}

		// Empty text gives the default, all-zero guid. Other text that isn't a guid still gives an
		// id, because ParseT3DGuid hashes it.
		FGuid ReadGuid(const FT3DValue& Value)
		{
			FGuid Guid;
			ParseT3DGuid(Value.AsString(), Guid);
			return Guid;
		}

		// A word that ParseT3DBool doesn't know leaves Out as it was, so the field keeps its
		// default or the value of an earlier token.
		void ReadBool(const FT3DValue& Value, bool& Out)
		{
			ParseT3DBool(Value.AsString(), Out);
		}

		// Accepts a list of references or a single one without parentheses. Entries that don't
		// parse are left out, so Out can be shorter than the list.
		void ReadReferences(const FT3DValue& Value, TArray<FT3DPinReference>& Out)
		{
			// Replaces the earlier content, so a repeated token doesn't add its links to those of
			// the first.
			Out.Reset();
			FT3DPinReference Reference;
			if (Value.Kind != ET3DValueKind::List)
			{
				if (ParseT3DPinReference(Value.AsString(), Reference))
				{
					Out.Add(Reference);
				}
				return;
			}
			for (const FT3DListItem& Item : Value.Items)
			{
				// Reference is reused between rounds. That works because ParseT3DPinReference
				// writes both of its fields on success and neither on failure.
				if (ParseT3DPinReference(Item.Value.AsString(), Reference))
				{
					Out.Add(Reference);
				}
			}
		}

		// Blank text is stored as None, so a record read from text doesn't end up with an empty
		// container name.
		void ReadContainerType(FT3DPinRecord& R, const FT3DValue& V)
		{
			const FString Text = V.AsString().TrimStartAndEnd();
			R.PinType.ContainerType = Text.IsEmpty() ? FString(TEXT("None")) : Text;
		}

		// The editor's token order (see the header). Captureless lambdas keep each token's read and write together.
		const FTokenSpec GTokens[] = {
			{ TEXT("PinId"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinId = ReadGuid(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteGuid(TEXT("PinId"), R.PinId, O); } },
			{ TEXT("PinName"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinName = ReadName(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuotedIfSet(TEXT("PinName"), R.PinName, O); } },
			{ TEXT("PinFriendlyName"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinFriendlyName = ReadRaw(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRawIfSet(TEXT("PinFriendlyName"), R.PinFriendlyName, O); } },
			{ TEXT("PinToolTip"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinToolTip = ReadString(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuotedIfSet(TEXT("PinToolTip"), R.PinToolTip, O); } },
			{ TEXT("Direction"), [](FT3DPinRecord& R, const FT3DValue& V) { R.bIsOutput = V.AsString().Contains(TEXT("Output")); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { if (R.bIsOutput) { WriteKey(TEXT("Direction"), O); O.Add(TEXT("\"EGPD_Output\",")); } } },
			{ TEXT("PinType.PinCategory"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinType.PinCategory = ReadName(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuoted(TEXT("PinType.PinCategory"), R.PinType.PinCategory, O); } },
			{ TEXT("PinType.PinSubCategory"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinType.PinSubCategory = ReadName(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuoted(TEXT("PinType.PinSubCategory"), R.PinType.PinSubCategory, O); } },
			{ TEXT("PinType.PinSubCategoryObject"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinType.PinSubCategoryObject = V.IsNone() ? FString(TEXT("None")) : V.ToText(); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRaw(TEXT("PinType.PinSubCategoryObject"), R.PinType.PinSubCategoryObject, O); } },
			{ TEXT("PinType.PinSubCategoryMemberReference"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinType.PinSubCategoryMemberReference = V.IsNone() ? FString(TEXT("()")) : V.ToText(); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRaw(TEXT("PinType.PinSubCategoryMemberReference"), R.PinType.PinSubCategoryMemberReference, O); } },
			{ TEXT("PinType.PinValueType"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PinType.PinValueType = V.IsNone() ? FString(TEXT("()")) : V.ToText(); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRaw(TEXT("PinType.PinValueType"), R.PinType.PinValueType, O); } },
			{ TEXT("PinType.ContainerType"), &ReadContainerType, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRaw(TEXT("PinType.ContainerType"), R.PinType.ContainerType, O); } },
			{ TEXT("PinType.bIsReference"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.PinType.bIsReference); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("PinType.bIsReference"), R.PinType.bIsReference, O); } },
			{ TEXT("PinType.bIsConst"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.PinType.bIsConst); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("PinType.bIsConst"), R.PinType.bIsConst, O); } },
			{ TEXT("PinType.bIsWeakPointer"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.PinType.bIsWeakPointer); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("PinType.bIsWeakPointer"), R.PinType.bIsWeakPointer, O); } },
			{ TEXT("PinType.bIsUObjectWrapper"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.PinType.bIsUObjectWrapper); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("PinType.bIsUObjectWrapper"), R.PinType.bIsUObjectWrapper, O); } },
			{ TEXT("PinType.bSerializeAsSinglePrecisionFloat"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.PinType.bSerializeAsSinglePrecisionFloat); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("PinType.bSerializeAsSinglePrecisionFloat"), R.PinType.bSerializeAsSinglePrecisionFloat, O); } },
			{ TEXT("DefaultValue"), [](FT3DPinRecord& R, const FT3DValue& V) { R.DefaultValue = ReadString(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuotedIfSet(TEXT("DefaultValue"), R.DefaultValue, O); } },
			{ TEXT("AutogeneratedDefaultValue"), [](FT3DPinRecord& R, const FT3DValue& V) { R.AutogeneratedDefaultValue = ReadString(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteQuotedIfSet(TEXT("AutogeneratedDefaultValue"), R.AutogeneratedDefaultValue, O); } },
			{ TEXT("DefaultObject"), [](FT3DPinRecord& R, const FT3DValue& V) { R.DefaultObject = ReadRaw(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRawIfSet(TEXT("DefaultObject"), R.DefaultObject, O); } },
			{ TEXT("DefaultTextValue"), [](FT3DPinRecord& R, const FT3DValue& V) { R.DefaultTextValue = ReadRaw(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteRawIfSet(TEXT("DefaultTextValue"), R.DefaultTextValue, O); } },
			{ TEXT("LinkedTo"),
				[](FT3DPinRecord& R, const FT3DValue& V) { ReadReferences(V, R.LinkedTo); R.bEmptyLinkedToWritten = R.LinkedTo.Num() == 0 && V.Kind == ET3DValueKind::List && V.Items.Num() == 0; },
				[](const FT3DPinRecord& R, FPinLineWriter& O) { if (R.LinkedTo.Num() == 0 && R.bEmptyLinkedToWritten) { WriteKey(TEXT("LinkedTo"), O); O.Add(TEXT("(),")); } else { WriteReferences(TEXT("LinkedTo"), R.LinkedTo, O); } } },
			{ TEXT("SubPins"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadReferences(V, R.SubPins); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteReferences(TEXT("SubPins"), R.SubPins, O); } },
			{ TEXT("ParentPin"), [](FT3DPinRecord& R, const FT3DValue& V) { R.bHasParentPin = ParseT3DPinReference(V.AsString(), R.ParentPin); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteReferenceIfSet(TEXT("ParentPin"), R.bHasParentPin, R.ParentPin, O); } },
			{ TEXT("ReferencePassThroughConnection"), [](FT3DPinRecord& R, const FT3DValue& V) { R.bHasReferencePassThroughConnection = ParseT3DPinReference(V.AsString(), R.ReferencePassThroughConnection); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteReferenceIfSet(TEXT("ReferencePassThroughConnection"), R.bHasReferencePassThroughConnection, R.ReferencePassThroughConnection, O); } },
			{ TEXT("PersistentGuid"), [](FT3DPinRecord& R, const FT3DValue& V) { R.PersistentGuid = ReadGuid(V); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteGuid(TEXT("PersistentGuid"), R.PersistentGuid, O); } },
			{ TEXT("bHidden"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bHidden); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bHidden"), R.bHidden, O); } },
			{ TEXT("bNotConnectable"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bNotConnectable); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bNotConnectable"), R.bNotConnectable, O); } },
			{ TEXT("bDefaultValueIsReadOnly"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bDefaultValueIsReadOnly); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bDefaultValueIsReadOnly"), R.bDefaultValueIsReadOnly, O); } },
			{ TEXT("bDefaultValueIsIgnored"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bDefaultValueIsIgnored); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bDefaultValueIsIgnored"), R.bDefaultValueIsIgnored, O); } },
			{ TEXT("bAdvancedView"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bAdvancedView); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bAdvancedView"), R.bAdvancedView, O); } },
			{ TEXT("bOrphanedPin"), [](FT3DPinRecord& R, const FT3DValue& V) { ReadBool(V, R.bOrphanedPin); }, [](const FT3DPinRecord& R, FPinLineWriter& O) { WriteBool(TEXT("bOrphanedPin"), R.bOrphanedPin, O); } },
		};

		// Scans the table in order and ignores case. The result points into the static table, so
		// the entry and its Key stay valid after the call.
		const FTokenSpec* FindToken(const FString& Key)
		{
			for (const FTokenSpec& Spec : GTokens)
			{
				if (Key.Equals(Spec.Key, ESearchCase::IgnoreCase))
				{
					return &Spec;
				}
			}
			return nullptr;
		}

		/** Applies a token; returns the canonical key it set, or null when the key is unknown. */
		const TCHAR* ApplyToken(const FString& Key, const FT3DValue& Value, FT3DPinRecord& Record)
		{
			if (const FTokenSpec* Spec = FindToken(Key))
			{
				Spec->Read(Record, Value);
				return Spec->Key;
			}
			// Only the list form of PinType is unpacked. With any other kind of value the key
			// counts as unknown, and ParseT3DPinRecord keeps it as text.
			const bool bWholePinType = Key.Equals(TEXT("PinType"), ESearchCase::IgnoreCase);
			if (bWholePinType && Value.Kind == ET3DValueKind::List)
			{
				// `PinType=(PinCategory="exec",...)`: the struct form of the same members.
				for (const FT3DListItem& Member : Value.Items)
				{
					bool bArray = false;
					if (Member.Key.Equals(TEXT("bIsArray"), ESearchCase::IgnoreCase))
					{
						// Older engines flagged arrays instead of naming the container.
						ReadBool(Member.Value, bArray);
						// Only a true flag changes the container. A false bIsArray next to
						// ContainerType=Set must not wipe out the Set, whichever of the two comes
						// first.
						if (bArray)
						{
							Record.PinType.ContainerType = TEXT("Array");
						}
						continue;
					}
					// Members carry short names here, so the prefix turns PinCategory into
					// PinType.PinCategory, the key under which the table has it.
					if (const FTokenSpec* Spec = FindToken(TEXT("PinType.") + Member.Key))
					{
						Spec->Read(Record, Member.Value);
					}
				}
				// This is the last PinType row of the table. Unknown tokens that followed the
				// struct are tied to it and so come out after the whole group of PinType members;
				// if a PinType row is added below it, this key has to follow.
				return TEXT("PinType.bSerializeAsSinglePrecisionFloat");
			}
			return nullptr;
		}

		// Writes the unknown tokens tied to AfterKey, in the order they were read. With input
		// `PinId=X,Foo=1,Bar=2`, the call for PinId adds `Foo=1,Bar=2,`.
		void AppendUnknownTokensAfter(const FT3DPinRecord& Record, const TCHAR* AfterKey, FPinLineWriter& Out)
		{
			for (const FT3DUnknownToken& Token : Record.UnknownTokens)
			{
				// An exact match is enough, since the parser stores the canonical key from
				// ApplyToken and not the spelling found in the text.
				if (Token.AfterKey.Equals(AfterKey))
				{
					Out.Add(Token.Key);
					Out.Add(TEXT('='));
					Out.Add(Token.RawValue);
					Out.Add(TEXT(','));
				}
			}
		}

		/** The last segment of an object path (`A.B:C.Name` -> `Name`). */
		FString LastPathSegment(const FString& Path)
		{
			int32 Cut = INDEX_NONE;
			for (int32 I = Path.Len() - 1; I >= 0; --I)
			{
				if (Path[I] == '.' || Path[I] == ':' || Path[I] == '/')
				{
					Cut = I;
					break;
				}
			}
			// Without a separator Cut is still INDEX_NONE, which is -1, so Mid starts at 0 and the
			// whole path is returned. A path that ends in a separator gives an empty name.
			return Path.Mid(Cut + 1);
		}

		// Legacy pins are known by object name, so their id is derived from `Node.Pin`, which
		// ParseT3DGuid hashes. The pin's own record and links from other nodes both come through
		// here; the text must be built the same way for both, or links would no longer match their
		// pins.
		FGuid LegacyPinId(const FString& NodeName, const FString& PinObjectName)
		{
			FGuid Guid;
			ParseT3DGuid(NodeName + TEXT(".") + PinObjectName, Guid);
			return Guid;
		}

		/** `EdGraphPin'Node.EdGraphPin_12'` -> a reference to that pin. */
		bool ParseLegacyLink(const FString& Raw, FT3DPinReference& Out)
		{
			FString ClassPath;
			FString Path;
			if (!ParseT3DObjectReference(Raw, ClassPath, Path))
			{
				return false;
			}
			int32 Dot = INDEX_NONE;
			// With `Graph.Node.EdGraphPin_12` the last dot splits off EdGraphPin_12, and the last
			// segment of what is left, Node, names the owner. A path without a dot names no owner
			// and is refused.
			if (!Path.FindLastChar('.', Dot))
			{
				return false;
			}
			const FString PinObjectName = Path.Mid(Dot + 1);
			Out.NodeName = LastPathSegment(Path.Left(Dot));
			Out.PinId = LegacyPinId(Out.NodeName, PinObjectName);
			// Out has been written by now even when the result is false, so a caller must not use
			// it then.
			return !Out.NodeName.IsEmpty() && !PinObjectName.IsEmpty();
		}

		// Builds a record from one nested pin object. NodeName must be the owner's plain name, as
		// links elsewhere derive their ids from that name too.
		FT3DPinRecord ReadLegacyPin(const FString& NodeName, const FT3DBlock& Definition)
		{
			FT3DPinRecord Record;
			// Set before the properties are read, so a PinId property in the definition would
			// replace the derived id.
			Record.PinId = LegacyPinId(NodeName, Definition.GetName());
			for (const FT3DProperty& Property : Definition.Properties)
			{
				// Legacy links come one per line as `LinkedTo(0)=`, `LinkedTo(1)=` and so on, and
				// have to be collected. The table's reader clears the array each time, so passing
				// them to ApplyToken would keep the last one at most.
				if (Property.Name.Equals(TEXT("LinkedTo"), ESearchCase::IgnoreCase) && Property.Index != INDEX_NONE)
				{
					FT3DPinReference Link;
					if (ParseLegacyLink(Property.RawValue, Link))
					{
						Record.LinkedTo.Add(Link);
					}
					continue;
				}
				ApplyToken(Property.Name, Property.ParseValue(), Record);
			}
			return Record;
		}

		// Matches the short class name and a full path such as /Script/Engine.EdGraphPin.
		// Definitions are excluded because they carry the contents under the same object name.
		bool IsPinDeclaration(const FT3DBlock& Child)
		{
			return !Child.IsDefinition() && (Child.GetClass() == TEXT("EdGraphPin") || Child.GetClass().EndsWith(TEXT(".EdGraphPin")));
		}
	}

	// The field holds a raw text literal. This returns the part meant for display, so
	// `NSLOCTEXT("N", "K", "Target")` gives Target.
	FString FT3DPinRecord::GetFriendlyNameString() const
	{
		return PinFriendlyName.IsEmpty() ? FString() : T3DTextLiteralToString(PinFriendlyName);
	}

	// Reads `NodeName PinId`, split at the first space or tab. Out is changed only on success,
	// which ReadReferences depends on.
	bool ParseT3DPinReference(const FString& Text, FT3DPinReference& Out)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		int32 Space = 0;
		while (Space < Trimmed.Len() && Trimmed[Space] != ' ' && Trimmed[Space] != '\t')
		{
			++Space;
		}
		const FString NodeName = Trimmed.Left(Space).TrimQuotes();
		const FString PinIdText = Trimmed.Mid(Space).TrimStartAndEnd();
		FGuid PinId;
		// Text without a space has an empty id part, which ParseT3DGuid refuses, so a lone node
		// name is no reference. An id that isn't a guid is accepted and hashed.
		if (NodeName.IsEmpty() || !ParseT3DGuid(PinIdText, PinId))
		{
			return false;
		}
		Out.NodeName = NodeName;
		Out.PinId = PinId;
		return true;
	}

	// Body must start with the parenthesised list, after optional spaces; what follows its closing
	// parenthesis is ignored. On false Out is untouched, on true it has been rebuilt from
	// defaults.
	bool ParseT3DPinRecord(const FString& Body, FT3DPinRecord& Out)
	{
		const FT3DValue List = ParseT3DValue(Body);
		if (List.Kind != ET3DValueKind::List)
		{
			return false;
		}
		Out = FT3DPinRecord();
		// Empty until a known token has been applied, so an unknown token ahead of them is stored
		// with an empty AfterKey.
		FString LastKnownKey;
		for (const FT3DListItem& Item : List.Items)
		{
			if (Item.Key.IsEmpty())
			{
				continue; // a stray positional value: nothing it could mean
			}
			if (const TCHAR* Canonical = ApplyToken(Item.Key, Item.Value, Out))
			{
				LastKnownKey = Canonical;
				continue;
			}
			// The quotes of a quoted key are put back here, because the writer adds Key and
			// RawValue exactly as stored.
			Out.UnknownTokens.Add({ LastKnownKey, Item.bKeyQuoted ? TEXT("\"") + Item.Key + TEXT("\"") : Item.Key, Item.Value.ToText() });
		}
		return true;
	}

	// Builds the line in a local writer and hands it to Out once the closing parenthesis is in
	// place.
	void AppendT3DPinRecord(const FT3DPinRecord& Record, FString& Out)
	{
		FPinLineWriter Line;
		Line.Add(TEXT('('));
		AppendUnknownTokensAfter(Record, TEXT(""), Line);
		for (const FTokenSpec& Spec : GTokens)
		{
			Spec.Write(Record, Line);
			// Runs whether or not Write added anything. An unknown token tied to Direction is
			// still written for an input pin, which has no Direction token.
			if (Record.UnknownTokens.Num() > 0)
			{
				AppendUnknownTokensAfter(Record, Spec.Key, Line);
			}
		}
		Line.Add(TEXT(')'));
		Line.AppendTo(Out);
	}

	FString WriteT3DPinRecord(const FT3DPinRecord& Record)
	{
		FString Out;
		// Room for a typical line in one allocation; a longer one still grows the string.
		Out.Reserve(768);
		AppendT3DPinRecord(Record, Out);
		return Out;
	}

	// Out is cleared first, so it must not be the node's own Pins array. Parsed pin lines win; the
	// nested objects are looked at only when there are none.
	void CollectT3DPinRecords(const FT3DBlock& NodeBlock, TArray<FT3DPinRecord>& Out)
	{
		Out.Reset();
		if (NodeBlock.Pins.Num() > 0)
		{
			Out = NodeBlock.Pins;
			return;
		}
		// Legacy form: declarations give the pins, `Pins(N)=` their order, definitions their contents.
		TArray<FString> Order;
		// Names are taken in the order the lines appear; the index is only checked for being
		// present. An entry of None is skipped, because ParseT3DObjectReference refuses it.
		for (const FT3DProperty& Property : NodeBlock.Properties)
		{
			FString ClassPath;
			FString Path;
			if (Property.Index != INDEX_NONE && Property.Name.Equals(TEXT("Pins"), ESearchCase::IgnoreCase)
				&& ParseT3DObjectReference(Property.RawValue, ClassPath, Path))
			{
				Order.Add(LastPathSegment(Path));
			}
		}
		// Without usable `Pins(N)=` lines, the order of the declarations serves instead.
		if (Order.Num() == 0)
		{
			for (const FT3DBlock& Child : NodeBlock.Children)
			{
				if (IsPinDeclaration(Child))
				{
					Order.Add(Child.GetName());
				}
			}
		}
		const FString NodeName = NodeBlock.GetName();
		for (const FString& PinObjectName : Order)
		{
			for (const FT3DBlock& Child : NodeBlock.Children)
			{
				// The first definition with the name is used. A name that has no definition gives
				// no record, so Out can hold fewer pins than Order has names.
				if (Child.IsDefinition() && Child.GetName().Equals(PinObjectName, ESearchCase::IgnoreCase))
				{
					Out.Add(ReadLegacyPin(NodeName, Child));
					break;
				}
			}
		}
	}
}
