// Reflection of the graph node classes: what the engine's generated code would register (written by hand from
// the classes' declarations; behaviour is in the K2Node*.cpp files).
#include "K2Node_EditablePinBase.h"
#include "K2Node_Tunnel.h"
#include "K2Node_Composite.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_FunctionTerminator.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Event.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_InputAxisKeyEvent.h"
#include "K2Node_InputVectorAxisEvent.h"
#include "K2Node_InputAxisEvent.h"
#include "K2Node_InputKey.h"
#include "K2Node_InputDebugKey.h"
#include "K2Node_InputAction.h"
#include "K2Node_Timeline.h"
#include "K2Node_BaseMCDelegate.h"
#include "K2Node_AddDelegate.h"
#include "K2Node_RemoveDelegate.h"
#include "K2Node_ClearDelegate.h"
#include "K2Node_CallDelegate.h"
#include "K2Node_CreateDelegate.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CallArrayFunction.h"
#include "K2Node_GetInputAxisValue.h"
#include "K2Node_GetInputVectorAxisValue.h"
#include "K2Node_SwitchName.h"
#include "K2Node_AssignDelegate.h"
#include "K2Node_CallParentFunction.h"
#include "K2Node_CommutativeAssociativeBinaryOperator.h"
#include "K2Node_PromotableOperator.h"
#include "K2Node_Message.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_MultiGate.h"
#include "K2Node_Knot.h"
#include "K2Node_Self.h"
#include "K2Node_Switch.h"
#include "K2Node_SwitchInteger.h"
#include "K2Node_SwitchEnum.h"
#include "K2Node_SwitchString.h"
#include "K2Node_Select.h"
#include "K2Node_MakeArray.h"
#include "K2Node_MakeMap.h"
#include "K2Node_MakeSet.h"
#include "K2Node_Variable.h"
#include "K2Node_VariableGet.h"
#include "K2Node_VariableSet.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_StructOperation.h"
#include "K2Node_MakeStruct.h"
#include "K2Node_BreakStruct.h"
#include "K2Node_SpawnActorFromClass.h"
#include "K2Node_ConstructObjectFromClass.h"
#include "K2Node_CreateWidget.h"
#include "K2Node_EnumLiteral.h"
#include "K2Node_ForEachElementInEnum.h"
#include "EdGraph/EdGraph.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

// A class marked this way needs a matching StandInDescribeNative that lists its reflected members.
// Classes further down that use plain IMPLEMENT_CLASS have no such method in this listing, so
// giving one of them its first property means changing the macro as well as adding the method.
IMPLEMENT_CLASS_DESCRIBED(UK2Node_EditablePinBase)
void UK2Node_EditablePinBase::StandInDescribeNative(FNativeClassDescription& D)
{
	// A property is a name, a member pointer and the type as text. The pointer follows a change of
	// the member's type but the name and the text do not, so a renamed or retyped member has to be
	// changed in all of them.
	D.Property(TEXT("bIsEditable"), &UK2Node_EditablePinBase::bIsEditable, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Tunnel)
void UK2Node_Tunnel::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bCanHaveInputs"), &UK2Node_Tunnel::bCanHaveInputs, TEXT("bool"));
	D.Property(TEXT("bCanHaveOutputs"), &UK2Node_Tunnel::bCanHaveOutputs, TEXT("bool"));
	// The two links let a pair of tunnels refer to each other, so the property type is the class
	// being described itself.
	D.Property(TEXT("InputSinkNode"), &UK2Node_Tunnel::InputSinkNode, TEXT("TObjectPtr<UK2Node_Tunnel>"));
	D.Property(TEXT("OutputSourceNode"), &UK2Node_Tunnel::OutputSourceNode, TEXT("TObjectPtr<UK2Node_Tunnel>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Composite)
void UK2Node_Composite::StandInDescribeNative(FNativeClassDescription& D)
{
	// The result is not used: the call is made so the graph class is set up before a property
	// names it. The StaticStruct calls in later methods do the same for struct types, and belong
	// ahead of the properties that use them.
	UEdGraph::StaticClass();
	D.Property(TEXT("BoundGraph"), &UK2Node_Composite::BoundGraph, TEXT("TObjectPtr<UEdGraph>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_MacroInstance)
void UK2Node_MacroInstance::StandInDescribeNative(FNativeClassDescription& D)
{
	// Both member types are structs held by value, so both are set up before the properties that
	// name them.
	FGraphReference::StaticStruct();
	FEdGraphPinType::StaticStruct();
	D.Property(TEXT("MacroGraphReference"), &UK2Node_MacroInstance::MacroGraphReference, TEXT("FGraphReference"));
	D.Property(TEXT("ResolvedWildcardType"), &UK2Node_MacroInstance::ResolvedWildcardType, TEXT("FEdGraphPinType"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_FunctionTerminator)
void UK2Node_FunctionTerminator::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("FunctionReference"), &UK2Node_FunctionTerminator::FunctionReference, TEXT("FMemberReference"));
}
namespace
{
	/**
	 * The reflected members in their usual form, and the free metadata map (a C++ TMap, which the stand-in's
	 * reflection cannot bind) as one more member, "MetaData=(("Key","Value"),...)", written only when not empty.
	 */
	class FUserDeclaredFunctionMetadataOps : public TCppStructOps<FKismetUserDeclaredFunctionMetadata>
	{
	public:
		// Turns on the comparison below. Comparing just the reflected members would call two
		// values equal when they differ in the map alone.
		bool HasIdentical() const override { return true; }
		bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) override
		{
			// Compares by exporting both sides to text and matching the strings. That covers the
			// map, because ExportTextItem writes it. Both are exported against no defaults and
			// with the same flags, so a difference in the text comes from the values.
			FString Left, Right;
			ExportTextItem(Left, A, nullptr, nullptr, (int32)PortFlags, nullptr);
			ExportTextItem(Right, B, nullptr, nullptr, (int32)PortFlags, nullptr);
			// Case matters, since a tooltip changed from "Speed" to "speed" is a real edit.
			bOutResult = Left.Equals(Right, ESearchCase::CaseSensitive);
			// The return value says that the comparison was handled here; the answer itself is in
			// bOutResult.
			return true;
		}
		bool HasExportTextItem() const override { return true; }
		// Lets the reflection write its members into a local string, then splices the map in
		// before the closing bracket. The result is appended to ValueStr, which may already hold
		// text of the caller.
		bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) override
		{
			FString Members;
			// The last argument turns off the native override. With it on, the struct's export
			// would come back to this method and never end.
			FKismetUserDeclaredFunctionMetadata::StaticStruct()->ExportText(Members, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope, false);
			const TMap<FName, FString>& Map = static_cast<const FKismetUserDeclaredFunctionMetadata*>(PropertyValue)->MetaData;
			// The map is written whenever it has entries and is not weighed against DefaultValue,
			// unlike the reflected members, which receive that default.
			if (Map.Num() > 0)
			{
				TArray<FString> Pairs;
				// Each entry becomes ("Key","Value") with both parts escaped, so quotes, commas
				// and brackets inside a tooltip cannot break the list.
				for (const TPair<FName, FString>& Pair : Map) { Pairs.Add(FString::Printf(TEXT("(%s,%s)"), *Quoted(Pair.Key.ToString()), *Quoted(Pair.Value))); }
				// Removes the closing bracket so one more member can follow; the format below puts
				// it back. Export text "()" becomes "(".
				Members.LeftChopInline(1);
				// The comma is needed just when a member stands before it. "(" has length 1, so
				// the result is (MetaData=(("K","V"))). With "(bCallInEditor=True" the length is
				// above 1 and the text goes on with ,MetaData=(("K","V"))). Of the closing
				// brackets, the last one ends the struct.
				Members += FString::Printf(TEXT("%sMetaData=(%s))"), Members.Len() > 1 ? TEXT(",") : TEXT(""), *FString::Join(Pairs, TEXT(",")));
			}
			ValueStr += Members;
			return true;
		}
		bool HasImportTextItem() const override { return true; }
		// Reads what ExportTextItem wrote, in two passes over one text: the reflection takes its
		// own members, then ReadMap looks for the map. Buffer is moved on success, so the caller
		// goes on right behind the struct.
		bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) override
		{
			// The member form skips the map, an unknown member to the reflection; it is read from the same text after.
			const TCHAR* Start = Buffer;
			// The start is kept because the second pass needs the whole text again. As in the
			// export, the last argument is false so that the reflection does not call back into
			// this method.
			const TCHAR* End = FKismetUserDeclaredFunctionMetadata::StaticStruct()->ImportText(Buffer, Data, OwnerObject, PortFlags, ErrorText, TEXT("KismetUserDeclaredFunctionMetadata"), false);
			// A failed member import ends here, before the map is reset, so the old entries stay.
			if (!End) { return false; }
			TMap<FName, FString>& Map = static_cast<FKismetUserDeclaredFunctionMetadata*>(Data)->MetaData;
			// Import replaces and does not merge: text without a MetaData member leaves the map
			// empty, which matches the export, where an empty map is not written.
			Map.Reset();
			// Just the part that the first pass consumed is copied, so the search cannot run on
			// into text that follows this struct in the same buffer.
			ReadMap(FString((int32)(End - Start), Start), Map);
			Buffer = End;
			return true;
		}

	private:
		// Counterpart of ReadQuoted: what is escaped here is unescaped there, so the two must
		// change together.
		static FString Quoted(const FString& Text) { return TEXT("\"") + Text.ReplaceCharWithEscapedChar() + TEXT("\""); }

		/** A quoted text at Index (moved past it); false when there is none. */
		static bool ReadQuoted(const FString& Text, int32& Index, FString& Out)
		{
			// Leading blanks are skipped even when no quote follows, so Index can have moved when
			// this returns false.
			while (Index < Text.Len() && FChar::IsWhitespace(Text[Index])) { ++Index; }
			if (Index >= Text.Len() || Text[Index] != TEXT('"')) { return false; }
			// Index steps over the opening quote, and Start marks the first character of the
			// content.
			const int32 Start = ++Index;
			// A backslash takes the next character with it, so an escaped quote does not end the
			// text. In "a\"b" the scan passes a, the backslash with its quote, and b, then stops
			// at the last quote.
			for (; Index < Text.Len() && Text[Index] != TEXT('"'); ++Index) { if (Text[Index] == TEXT('\\')) { ++Index; } }
			// No closing quote was found. A backslash as the very last character can push Index
			// one past the length, so the test is >= and not ==.
			if (Index >= Text.Len()) { return false; }
			Out = Text.Mid(Start, Index - Start).ReplaceEscapedCharWithChar();
			// Leaves Index just behind the closing quote, where the next Expect or the loop in
			// ReadMap goes on.
			++Index;
			return true;
		}

		/** The pairs of the top-level "MetaData=(...)" member of a "(...)" text. */
		static void ReadMap(const FString& Text, TMap<FName, FString>& Out)
		{
			// Counts the open brackets. The struct's own members sit at depth 1; text inside a
			// nested value is deeper and cannot be taken for a member of this struct.
			int32 Depth = 0;
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				const TCHAR C = Text[Index];
				if (C == TEXT('"'))
				{
					FString Skipped;
					// Quoted text is jumped over as a whole, so brackets in a tooltip do not upset
					// the depth and a "MetaData=" inside one is not taken for the member. A quote
					// that never closes ends the search with nothing read.
					if (!ReadQuoted(Text, Index, Skipped)) { return; }
					// ReadQuoted stops behind the closing quote and the loop adds one more, so
					// without this step back the next character would be missed, perhaps a bracket
					// that Depth has to count.
					--Index;
				}
				else if (C == TEXT('(') || C == TEXT(')')) { Depth += C == TEXT('(') ? 1 : -1; }
				else if (Depth == 1 && (Text[Index - 1] == TEXT('(') || Text[Index - 1] == TEXT(',')) && Text.Mid(Index).StartsWith(TEXT("MetaData="), ESearchCase::CaseSensitive))
				{
					// Nine is the length of "MetaData=", so Index now stands where the list's
					// opening bracket is expected. The match needs a "(" or "," right before the
					// name, so a longer member name that ends in MetaData does not count. Looking
					// one character back stays in range, since depth 1 means a bracket came
					// earlier.
					Index += 9;
					ReadPairs(Text, Index, Out);
					// The first match is the one that counts; the rest of the text is not
					// searched.
					return;
				}
			}
		}

		// Reads a list such as (("K","V"),("K2","V2")) from its opening bracket. Pairs are added
		// as they are completed, so if the text breaks off midway the pairs before the break
		// remain.
		static void ReadPairs(const FString& Text, int32& Index, TMap<FName, FString>& Out)
		{
			// Skips blanks, then takes one character and tells whether it was the wanted one. That
			// character is used up even on a mismatch, which does no harm here because each
			// mismatch ends the reading.
			auto Expect = [&Text, &Index](TCHAR Wanted)
			{
				while (Index < Text.Len() && FChar::IsWhitespace(Text[Index])) { ++Index; }
				return Index < Text.Len() && Text[Index++] == Wanted;
			};
			// No opening bracket means there is no list, and the map stays empty.
			if (!Expect(TEXT('('))) { return; }
			FString Key, Value;
			// The parts are tried from left to right and the first failure ends the loop. For an
			// empty list "()" the first Expect meets the closing bracket and no pair is added.
			while (Expect(TEXT('(')) && ReadQuoted(Text, Index, Key) && Expect(TEXT(',')) && ReadQuoted(Text, Index, Value) && Expect(TEXT(')')))
			{
				// An FName cannot hold text of NAME_SIZE characters or more, so such a key is
				// dropped with its value and reading goes on. A repeated key keeps its last value,
				// and since names ignore case, "Tip" and "tip" are the same key.
				if (Key.Len() < NAME_SIZE) { Out.Add(FName(*Key), Value); }
				// After the last pair the character met is the list's closing bracket and not a
				// comma, which is the normal way out.
				if (!Expect(TEXT(','))) { return; }
			}
		}
	};

	// A factory passed by address to the registration below, which ties the custom text and
	// comparison code to the struct.
	ICppStructOps* MakeUserDeclaredFunctionMetadataOps() { return new FUserDeclaredFunctionMetadataOps(); }

	void DescribeUserDeclaredFunctionMetadata(FNativeClassDescription& D)
	{
		using FMetadata = FKismetUserDeclaredFunctionMetadata;
		// The calls are chained, as Property returns something that takes the next one. The map is
		// not among them, so the class above has to carry it. A new plain member needs a line
		// here, or export, import and comparison will all pass over it.
		D.Property(TEXT("ToolTip"), &FMetadata::ToolTip, TEXT("FText"))
		 .Property(TEXT("Category"), &FMetadata::Category, TEXT("FText"))
		 .Property(TEXT("Keywords"), &FMetadata::Keywords, TEXT("FText"))
		 .Property(TEXT("CompactNodeTitle"), &FMetadata::CompactNodeTitle, TEXT("FText"))
		 .Property(TEXT("bCallInEditor"), &FMetadata::bCallInEditor, TEXT("bool"))
		 .Property(TEXT("bIsDeprecated"), &FMetadata::bIsDeprecated, TEXT("bool"))
		 .Property(TEXT("DeprecationMessage"), &FMetadata::DeprecationMessage, TEXT("FString"));
	}

	// Joins the struct's path, its text operations and its member list in one object with static
	// lifetime. The path uses the struct's name without the F prefix, as reflected names do, and
	// text that refers to the struct by path depends on this spelling.
	UE::CoreUObject::Private::FNativeStructRegistration GUserDeclaredFunctionMetadataRegistration(TEXT("/Script/BlueprintGraph.KismetUserDeclaredFunctionMetadata"),
		&MakeUserDeclaredFunctionMetadataOps, &DescribeUserDeclaredFunctionMetadata);
}

// Defined by hand, as the struct's members are described here too. The text methods above call it
// for the reflected part of their work, so it has to return this registration's struct.
UScriptStruct* FKismetUserDeclaredFunctionMetadata::StaticStruct() { return GUserDeclaredFunctionMetadataRegistration.GetStruct(); }

IMPLEMENT_CLASS_DESCRIBED(UK2Node_FunctionEntry)
void UK2Node_FunctionEntry::StandInDescribeNative(FNativeClassDescription& D)
{
	// The element type of LocalVariables and the type of MetaData are both set up before the
	// properties that hold them. The second call leads to the registration above.
	FBPVariableDescription::StaticStruct();
	FKismetUserDeclaredFunctionMetadata::StaticStruct();
	D.Property(TEXT("ExtraFlags"), &UK2Node_FunctionEntry::ExtraFlags, TEXT("int32"));
	D.Property(TEXT("LocalVariables"), &UK2Node_FunctionEntry::LocalVariables, TEXT("TArray<FBPVariableDescription>"));
	// Saved and recorded for undo as the engine's UPROPERTY is: a function's category and tooltip survive a restart.
	D.Property(TEXT("MetaData"), &UK2Node_FunctionEntry::MetaData, TEXT("FKismetUserDeclaredFunctionMetadata"));
}
// This class registers no members of its own here, so the plain macro is enough.
IMPLEMENT_CLASS(UK2Node_FunctionResult)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Event)
void UK2Node_Event::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	// These fields decide how the event is named and shaped: GetFunctionName picks between the
	// reference and the custom name by the override flag, and the pins come from the function the
	// reference resolves to. Restoring one without the others could give the event another name.
	D.Property(TEXT("EventReference"), &UK2Node_Event::EventReference, TEXT("FMemberReference"));
	D.Property(TEXT("bOverrideFunction"), &UK2Node_Event::bOverrideFunction, TEXT("bool"));
	D.Property(TEXT("bInternalEvent"), &UK2Node_Event::bInternalEvent, TEXT("bool"));
	D.Property(TEXT("CustomFunctionName"), &UK2Node_Event::CustomFunctionName, TEXT("FName"));
	D.Property(TEXT("FunctionFlags"), &UK2Node_Event::FunctionFlags, TEXT("uint32"));
}
IMPLEMENT_CLASS(UK2Node_CustomEvent)
IMPLEMENT_CLASS(UK2Node_InputAxisKeyEvent)
IMPLEMENT_CLASS(UK2Node_InputVectorAxisEvent)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_InputAxisEvent)
void UK2Node_InputAxisEvent::StandInDescribeNative(FNativeClassDescription& D)
{
	// The node's title is this name, so it changes as soon as the property does.
	D.Property(TEXT("InputAxisName"), &UK2Node_InputAxisEvent::InputAxisName, TEXT("FName"));
}
IMPLEMENT_CLASS(UK2Node_InputKey)
IMPLEMENT_CLASS(UK2Node_InputDebugKey)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_InputAction)
void UK2Node_InputAction::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("InputActionName"), &UK2Node_InputAction::InputActionName, TEXT("FName"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Timeline)
void UK2Node_Timeline::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("TimelineName"), &UK2Node_Timeline::TimelineName, TEXT("FName"));
	// Kept beside the name, so the timeline has an identity that does not depend on what it is
	// called.
	D.Property(TEXT("TimelineGuid"), &UK2Node_Timeline::TimelineGuid, TEXT("FGuid"));
	D.Property(TEXT("bAutoPlay"), &UK2Node_Timeline::bAutoPlay, TEXT("bool"));
	D.Property(TEXT("bLoop"), &UK2Node_Timeline::bLoop, TEXT("bool"));
	D.Property(TEXT("bReplicated"), &UK2Node_Timeline::bReplicated, TEXT("bool"));
	D.Property(TEXT("bIgnoreTimeDilation"), &UK2Node_Timeline::bIgnoreTimeDilation, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_BaseMCDelegate)
void UK2Node_BaseMCDelegate::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	// The base class holds the one reference that the add, assign, remove, clear and call nodes
	// resolve, which is why those are registered above and below without members of their own.
	D.Property(TEXT("DelegateReference"), &UK2Node_BaseMCDelegate::DelegateReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS(UK2Node_AddDelegate)
IMPLEMENT_CLASS(UK2Node_AssignDelegate)
IMPLEMENT_CLASS(UK2Node_RemoveDelegate)
IMPLEMENT_CLASS(UK2Node_ClearDelegate)
IMPLEMENT_CLASS(UK2Node_CallDelegate)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CreateDelegate)
void UK2Node_CreateDelegate::StandInDescribeNative(FNativeClassDescription& D)
{
	// The chosen function is stored by name and by GUID, not by pointer. The node's title and pins
	// do not show the choice, so it exists in these two properties alone.
	D.Property(TEXT("SelectedFunctionName"), &UK2Node_CreateDelegate::SelectedFunctionName, TEXT("FName"));
	D.Property(TEXT("SelectedFunctionGuid"), &UK2Node_CreateDelegate::SelectedFunctionGuid, TEXT("FGuid"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CallFunction)
void UK2Node_CallFunction::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	// The first four flags are copies made by SetFromFunction from the function's and its owner's
	// flags, so they describe the function as it was when chosen. The pure flag is also read back
	// when pins are built.
	D.Property(TEXT("bIsPureFunc"), &UK2Node_CallFunction::bIsPureFunc, TEXT("bool"));
	D.Property(TEXT("bIsConstFunc"), &UK2Node_CallFunction::bIsConstFunc, TEXT("bool"));
	D.Property(TEXT("bIsInterfaceCall"), &UK2Node_CallFunction::bIsInterfaceCall, TEXT("bool"));
	D.Property(TEXT("bIsFinalFunction"), &UK2Node_CallFunction::bIsFinalFunction, TEXT("bool"));
	D.Property(TEXT("bDefaultsToPureFunc"), &UK2Node_CallFunction::bDefaultsToPureFunc, TEXT("bool"));
	// Pins and title are worked out from this reference each time, so it is the part of the node
	// that must survive saving.
	D.Property(TEXT("FunctionReference"), &UK2Node_CallFunction::FunctionReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS(UK2Node_CallArrayFunction)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_GetInputAxisValue)
void UK2Node_GetInputAxisValue::StandInDescribeNative(FNativeClassDescription& D)
{
	// A separate member with the same name as the one on UK2Node_InputAxisEvent; the two classes
	// each describe their own.
	D.Property(TEXT("InputAxisName"), &UK2Node_GetInputAxisValue::InputAxisName, TEXT("FName"));
}
IMPLEMENT_CLASS(UK2Node_GetInputAxisKeyValue)
IMPLEMENT_CLASS(UK2Node_GetInputVectorAxisValue)
IMPLEMENT_CLASS(UK2Node_CallParentFunction)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CommutativeAssociativeBinaryOperator)
void UK2Node_CommutativeAssociativeBinaryOperator::StandInDescribeNative(FNativeClassDescription& D)
{
	// Stored because the function itself has just its own operands: AllocateDefaultPins reads this
	// count to bring back C, D and so on after a rebuild.
	D.Property(TEXT("NumAdditionalInputs"), &UK2Node_CommutativeAssociativeBinaryOperator::NumAdditionalInputs, TEXT("int32"));
}
IMPLEMENT_CLASS(UK2Node_PromotableOperator)
IMPLEMENT_CLASS(UK2Node_Message)
IMPLEMENT_CLASS(UK2Node_IfThenElse)
IMPLEMENT_CLASS(UK2Node_ExecutionSequence)
IMPLEMENT_CLASS(UK2Node_MultiGate)
IMPLEMENT_CLASS(UK2Node_Knot)
IMPLEMENT_CLASS(UK2Node_Self)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Switch)
void UK2Node_Switch::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bHasDefaultPin"), &UK2Node_Switch::bHasDefaultPin, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchInteger)
void UK2Node_SwitchInteger::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("StartIndex"), &UK2Node_SwitchInteger::StartIndex, TEXT("int32"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchEnum)
void UK2Node_SwitchEnum::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("Enum"), &UK2Node_SwitchEnum::Enum, TEXT("TObjectPtr<UEnum>"));
	// The entries are names and not numbers, in an array whose order is kept along with the enum
	// they belong to.
	D.Property(TEXT("EnumEntries"), &UK2Node_SwitchEnum::EnumEntries, TEXT("TArray<FName>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchName)
void UK2Node_SwitchName::StandInDescribeNative(FNativeClassDescription& D)
{
	// An array of names, described in the same way on UK2Node_SwitchString below; the two are
	// separate members, so a change to one does not reach the other.
	D.Property(TEXT("PinNames"), &UK2Node_SwitchName::PinNames, TEXT("TArray<FName>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchString)
void UK2Node_SwitchString::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("PinNames"), &UK2Node_SwitchString::PinNames, TEXT("TArray<FName>"));
	D.Property(TEXT("bIsCaseSensitive"), &UK2Node_SwitchString::bIsCaseSensitive, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_MakeContainer)
void UK2Node_MakeContainer::StandInDescribeNative(FNativeClassDescription& D)
{
	// Described once on the shared base, so the array, set and map nodes below need no members.
	// The pins are rebuilt from this number, which counts elements, or key and value pairs for a
	// map.
	D.Property(TEXT("NumInputs"), &UK2Node_MakeContainer::NumInputs, TEXT("int32"));
}
IMPLEMENT_CLASS(UK2Node_MakeArray)
IMPLEMENT_CLASS(UK2Node_MakeSet)
IMPLEMENT_CLASS(UK2Node_MakeMap)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Select)
void UK2Node_Select::StandInDescribeNative(FNativeClassDescription& D)
{
	// IndexPinType is a struct held by value, so its type is set up first.
	FEdGraphPinType::StaticStruct();
	D.Property(TEXT("NumOptionPins"), &UK2Node_Select::NumOptionPins, TEXT("int32"));
	D.Property(TEXT("IndexPinType"), &UK2Node_Select::IndexPinType, TEXT("FEdGraphPinType"));
	D.Property(TEXT("Enum"), &UK2Node_Select::Enum, TEXT("TObjectPtr<UEnum>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Variable)
void UK2Node_Variable::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	// Registered on the base, so the get and set nodes share one reference; the get node adds just
	// its pure flag.
	D.Property(TEXT("VariableReference"), &UK2Node_Variable::VariableReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_VariableGet)
void UK2Node_VariableGet::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bIsPureGet"), &UK2Node_VariableGet::bIsPureGet, TEXT("bool"));
}
IMPLEMENT_CLASS(UK2Node_VariableSet)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_DynamicCast)
void UK2Node_DynamicCast::StandInDescribeNative(FNativeClassDescription& D)
{
	// The target is a class and not an object, hence TSubclassOf in the type text where other
	// properties use TObjectPtr.
	D.Property(TEXT("TargetType"), &UK2Node_DynamicCast::TargetType, TEXT("TSubclassOf<UObject>"));
	D.Property(TEXT("bIsPureCast"), &UK2Node_DynamicCast::bIsPureCast, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_StructOperation)
void UK2Node_StructOperation::StandInDescribeNative(FNativeClassDescription& D)
{
	// The struct is held on the common base, so the make and break nodes registered next add
	// nothing.
	D.Property(TEXT("StructType"), &UK2Node_StructOperation::StructType, TEXT("TObjectPtr<UScriptStruct>"));
}
IMPLEMENT_CLASS(UK2Node_MakeStruct)
IMPLEMENT_CLASS(UK2Node_BreakStruct)
IMPLEMENT_CLASS(UK2Node_SpawnActorFromClass)
IMPLEMENT_CLASS(UK2Node_ConstructObjectFromClass)
IMPLEMENT_CLASS(UK2Node_CreateWidget)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_EnumLiteral)
void UK2Node_EnumLiteral::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("Enum"), &UK2Node_EnumLiteral::Enum, TEXT("TObjectPtr<UEnum>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_ForEachElementInEnum)
void UK2Node_ForEachElementInEnum::StandInDescribeNative(FNativeClassDescription& D)
{
	// The enum nodes each describe their own Enum member; there is no shared base entry for it
	// here, so a change to its type has to be repeated in the switch, select, literal and loop
	// classes.
	D.Property(TEXT("Enum"), &UK2Node_ForEachElementInEnum::Enum, TEXT("TObjectPtr<UEnum>"));
}
