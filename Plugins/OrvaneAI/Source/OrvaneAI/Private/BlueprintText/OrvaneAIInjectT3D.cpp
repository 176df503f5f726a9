// inject_t3d (write_blueprint): the T3D import pipeline. Prepare the text (placeholders, macro references),
// check it, import it, drop nodes the graph's kind refuses, repair links to older nodes, place, compile, save.
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "BlueprintText/OrvaneAIBlueprintToolsShared.h"
#include "ToolServer/OrvaneAIRequestLimits.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Internationalization/Regex.h"
#include "K2Node_CallFunction.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIT3DText.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

using namespace BlueprintTextHelpers;

// ----------------------------------------------------------------------------------------------------------
// T3D text: placeholders, macro references, validation

namespace
{
	// Graph kinds of the animation system, recognised by their reflected classes: those classes exist only once
	// the animation graph module is loaded, and until then no graph or node is of them.
	bool IsAnimationGraphNodeClass(const UClass* Class)
	{
		const UClass* AnimNodeBase = FindObject<UClass>(nullptr, TEXT("/Script/AnimGraph.AnimGraphNode_Base"));
		return Class && AnimNodeBase && Class->IsChildOf(AnimNodeBase);
	}

	bool IsAnimationGraphNode(const UEdGraphNode* Node)
	{
		return Node && IsAnimationGraphNodeClass(Node->GetClass());
	}

	/** A graph whose schema is the animation graph schema (or derives from it). */
	bool IsAnimationNodeGraph(const UEdGraph* Graph)
	{
		const UClass* AnimSchema = FindObject<UClass>(nullptr, TEXT("/Script/AnimGraph.AnimationGraphSchema"));
		return Graph && Graph->Schema && AnimSchema && Graph->Schema->IsChildOf(AnimSchema);
	}

	// The severity word used in compile_messages; HandleInjectT3D hands this function to
	// CompilerMessagesJson. A performance warning is reported as a note, as is a severity without
	// a case of its own.
	FString ImportToolSeverity(EMessageSeverity::Type Severity)
	{
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::PerformanceWarning: return TEXT("note");
		case EMessageSeverity::Warning: return TEXT("warning");
		case EMessageSeverity::Info: return TEXT("info");
		default: return TEXT("note");
		}
	}

	/** A token starts at an identifier boundary: GRID_SIZE or VALID_FLAG hold no placeholder. */
	const TCHAR* const PlaceholderPattern = TEXT("(?<![A-Za-z0-9_])(LINK_|GUID_|NODEREF_|ID_)[A-Za-z0-9_]+");

	// One spelling for a GUID: 32 upper-case hex digits without separators. ValidateT3DForImport
	// compares pin ids as strings, so an id written with hyphens in one place and without them in
	// another must come out the same here.
	FString GuidText(const FGuid& Guid)
	{
		return Guid.ToString(EGuidFormats::Digits).ToUpper();
	}

	/** A GUID in any form the engine parses, that is not all zero. */
	bool ParseNonZeroGuid(const FString& Text, FGuid& OutGuid)
	{
		return FGuid::Parse(Text.TrimStartAndEnd(), OutGuid) && OutGuid.IsValid();
	}

	// Shortens a pin record for an error message; a text shorter than Count comes back whole.
	FString FirstCharacters(const FString& Text, int32 Count)
	{
		return Text.Left(Count);
	}

	/** The text after Key up to the next "," or ")" (or the end), trimmed; empty when Key is absent. */
	FString ValueAfter(const FString& Text, const TCHAR* Key)
	{
		// For "GraphGuid=AB12,Other=1" and the key "GraphGuid=" the result is "AB12". Quotes get
		// no special treatment, so a quoted value would end at a comma inside it; the one use here
		// reads a GUID.
		const int32 At = Text.Find(Key, ESearchCase::IgnoreCase);
		if (At == INDEX_NONE) { return FString(); }
		const int32 Start = At + FCString::Strlen(Key);
		int32 End = Start;
		while (End < Text.Len() && Text[End] != TEXT(',') && Text[End] != TEXT(')')) { ++End; }
		return Text.Mid(Start, End - Start).TrimStartAndEnd();
	}

	/** The walk of one pin record's parentheses outside quoted strings: balanced and opened at least once. */
	bool HasBalancedParentheses(const FString& Record)
	{
		int32 Depth = 0;
		bool bOpened = false;
		bool bInString = false;
		for (int32 Index = 0; Index < Record.Len(); ++Index)
		{
			const TCHAR Character = Record[Index];
			// A quote after a backslash belongs to the string and does not end it. In
			// DefaultValue="a\")" the parenthesis is therefore still inside the string and is not
			// counted.
			if (Character == TEXT('"') && (Index == 0 || Record[Index - 1] != TEXT('\\'))) { bInString = !bInString; }
			else if (!bInString && Character == TEXT('(')) { ++Depth; bOpened = true; }
			else if (!bInString && Character == TEXT(')')) { --Depth; }
		}
		return bOpened && Depth == 0;
	}

	/** The "<node name> <pin id>" entries of a pin record's LinkedTo, each split at its first blank as the importer splits it. */
	TArray<TPair<FString, FString>> LinkedPinsOf(const OrvaneAIT3DText::FValue& Record)
	{
		TArray<TPair<FString, FString>> Links;
		const OrvaneAIT3DText::FValue* LinkedTo = Record.Find(TEXT("LinkedTo"));
		if (!LinkedTo) { return Links; }
		const auto AddLink = [&Links](const FString& Entry)
		{
			const FString Trimmed = Entry.TrimStartAndEnd();
			// The entry "K2Node_Knot_0 AB12" becomes the pair K2Node_Knot_0 and AB12. An entry
			// with no blank has no pin id and is dropped, as is one whose name is empty after its
			// quotes are trimmed.
			int32 Space = 0;
			while (Space < Trimmed.Len() && Trimmed[Space] != TEXT(' ') && Trimmed[Space] != TEXT('\t')) { ++Space; }
			const FString NodeName = Trimmed.Left(Space).TrimQuotes();
			if (!NodeName.IsEmpty() && Space < Trimmed.Len()) { Links.Emplace(NodeName, Trimmed.Mid(Space).TrimStartAndEnd()); }
		};
		// A LinkedTo written as a plain value, not as a list, is taken as one entry.
		if (LinkedTo->Kind != OrvaneAIT3DText::EValueKind::List) { AddLink(LinkedTo->AsText()); }
		for (const OrvaneAIT3DText::FMember& Member : LinkedTo->Members) { AddLink(Member.Value.AsText()); }
		return Links;
	}

	// ------------------------------------------------------------------------------------------------------
	// Macro references

	struct FMacroEntry
	{
		// Both pointers are set in each entry of the macro table, and CompletedMacroReference
		// reads them without a check. They are plain pointers that do not keep the objects alive,
		// so the table is built for one CompleteMacroReferences call and not stored.
		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
	};

	struct FReplacement
	{
		// Start and Length are positions in the text as it was when searched. They stay right only
		// while nothing before them has changed, which decides the order in which
		// CompleteMacroReferences applies them.
		int32 Start = 0;
		int32 Length = 0;
		FString Text;
	};

	// Maps lower-cased macro names to graphs of the engine's three macro libraries. A library that
	// cannot be loaded is left out and the others still serve. If two libraries have a macro of
	// the same name, the later one in the list replaces the earlier.
	TMap<FString, FMacroEntry> BuildMacroTable()
	{
		static const TCHAR* const Libraries[] = {
			TEXT("/Engine/EditorBlueprintResources/StandardMacros.StandardMacros"),
			TEXT("/Engine/EditorBlueprintResources/ActorMacros.ActorMacros"),
			TEXT("/Engine/EditorBlueprintResources/ActorComponentMacros.ActorComponentMacros"),
		};
		TMap<FString, FMacroEntry> Table;
		for (const TCHAR* Path : Libraries)
		{
			UBlueprint* Library = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, Path));
			if (!Library) { continue; }
			for (UEdGraph* Graph : Library->MacroGraphs)
			{
				if (Graph) { Table.Add(Graph->GetName().ToLower(), FMacroEntry{ Library, Graph }); }
			}
		}
		return Table;
	}

	/** Index of the parenthesis that closes the one at Open (quoted text skipped), or INDEX_NONE. */
	int32 FindMatchingParenthesis(const FString& Text, int32 Open)
	{
		// The walk starts on the opening parenthesis itself, which raises the depth to 1. For
		// "(a=(b),c)" with Open 0 the depth goes 1, 2, 1, 0 and the result is index 8.
		int32 Depth = 0;
		bool bInString = false;
		for (int32 Index = Open; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character == TEXT('"') && (Index == 0 || Text[Index - 1] != TEXT('\\'))) { bInString = !bInString; }
			else if (!bInString && Character == TEXT('(')) { ++Depth; }
			else if (!bInString && Character == TEXT(')') && --Depth == 0) { return Index; }
		}
		return INDEX_NONE;
	}

	// Decides whether a reference is left as written. It needs a GraphBlueprint that is neither
	// None nor an empty string, and a GraphGuid that is not zero. MacroGraph is not looked at, so
	// a full reference to a macro outside the engine libraries passes through unchanged.
	bool IsCompleteMacroReference(const FString& Body)
	{
		FGuid Guid;
		const bool bGuidValid = Body.Contains(TEXT("GraphGuid=")) && ParseNonZeroGuid(ValueAfter(Body, TEXT("GraphGuid=")), Guid);
		return Body.Contains(TEXT("GraphBlueprint=")) && !Body.Contains(TEXT("GraphBlueprint=None"))
			&& !Body.Contains(TEXT("GraphBlueprint=\"\"")) && bGuidValid;
	}

	/** The bare macro name of a "MacroGraph=" value in any of the forms a writer uses, or empty. */
	FString MacroNameOfReference(const FString& Body)
	{
		// Takes
		// "/Script/Engine.EdGraph'/Engine/EditorBlueprintResources/StandardMacros.StandardMacros:ForEachLoop'"
		// down to ForEachLoop in steps: the outer quotes, the closing apostrophe, all up to the
		// last apostrophe, all up to the last colon. A bare name passes through these steps
		// unchanged.
		const int32 At = Body.Find(TEXT("MacroGraph="), ESearchCase::IgnoreCase);
		if (At == INDEX_NONE) { return FString(); }
		// 11 is the length of "MacroGraph=", so Start is the first character of the value.
		const int32 Start = At + 11;
		FString Value;
		if (Start < Body.Len() && Body[Start] == TEXT('"'))
		{
			const int32 Close = Body.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start + 1);
			if (Close == INDEX_NONE) { return FString(); }
			Value = Body.Mid(Start + 1, Close - Start - 1);
		}
		else
		{
			// An unquoted value ends at the next comma; when it is the last field it runs to the
			// end of the body.
			const int32 Comma = Body.Find(TEXT(","), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start);
			Value = Comma == INDEX_NONE ? Body.Mid(Start) : Body.Mid(Start, Comma - Start);
		}
		Value.TrimStartAndEndInline();
		// The closing apostrophe must go first. Otherwise the search for the last apostrophe would
		// find that one, and cutting up to it would leave an empty name.
		if (Value.EndsWith(TEXT("'"))) { Value.LeftChopInline(1); }
		int32 Index = INDEX_NONE;
		if (Value.FindLastChar(TEXT('\''), Index)) { Value.RightChopInline(Index + 1); }
		// The colon is tried before the dot because a macro graph's path has both. Cutting
		// "StandardMacros.StandardMacros:ForEachLoop" at its last dot would leave
		// "StandardMacros:ForEachLoop", which is no key of the macro table.
		if (Value.FindLastChar(TEXT(':'), Index)) { Value.RightChopInline(Index + 1); }
		else if (Value.FindLastChar(TEXT('.'), Index)) { Value.RightChopInline(Index + 1); }
		return Value.TrimStartAndEnd();
	}

	// Writes the whole field anew from the loaded graph: class and object path of the macro graph
	// and of its library, and the graph's real GUID. The result includes the field name and both
	// parentheses, so it must replace that same span of the text.
	FString CompletedMacroReference(const FMacroEntry& Entry)
	{
		return FString::Printf(TEXT("MacroGraphReference=(MacroGraph=\"%s'%s'\",GraphBlueprint=\"%s'%s'\",GraphGuid=%s)"),
			*Entry.Graph->GetClass()->GetPathName(), *Entry.Graph->GetPathName(),
			*Entry.Blueprint->GetClass()->GetPathName(), *Entry.Blueprint->GetPathName(), *GuidText(Entry.Graph->GraphGuid));
	}
}

// Replaces each LINK_, GUID_, NODEREF_ or ID_ token with a new GUID, the same one for the same
// token. A pin that defines LINK_A and a link elsewhere that names link_a thus still meet. The map
// lives for one call, so a token used again in a later call gets a different GUID.
FString FOrvaneAIModule::ResolvePlaceholders(const FString& Text)
{
	const FRegexPattern Pattern(PlaceholderPattern);
	FRegexMatcher Matcher(Pattern, Text);
	TArray<TPair<int32, int32>> Matches;
	TMap<FString, FString> TokenGuids; // keyed by the lower-cased token: tokens that differ in case share a GUID
	while (Matcher.FindNext())
	{
		const int32 Begin = Matcher.GetMatchBeginning();
		const int32 End = Matcher.GetMatchEnding();
		Matches.Emplace(Begin, End);
		const FString Key = Text.Mid(Begin, End - Begin).ToLower();
		if (!TokenGuids.Contains(Key)) { TokenGuids.Add(Key, GuidText(FGuid::NewGuid())); }
	}
	if (Matches.Num() == 0) { return Text; }

	FString Result;
	Result.Reserve(Text.Len());
	int32 Copied = 0;
	// The matches come in text order and do not overlap, so one pass can copy the gaps between
	// them. For "x=ID_1;" the match is 2 to 6: "x=" is copied, the GUID added, and ";" follows
	// after the loop. Building a separate string keeps the recorded positions valid although a
	// GUID differs in length from its token.
	for (const TPair<int32, int32>& Match : Matches)
	{
		Result += Text.Mid(Copied, Match.Key - Copied);
		Result += TokenGuids[Text.Mid(Match.Key, Match.Value - Match.Key).ToLower()];
		Copied = Match.Value;
	}
	Result += Text.Mid(Copied);
	return Result;
}

// Fills in macro references that give little more than a macro's name, editing Text in place and
// returning how many it changed. References that are already complete, have no readable name, or
// name a macro outside the table stay as they were.
int32 FOrvaneAIModule::CompleteMacroReferences(FString& Text)
{
	const FString Marker = TEXT("MacroGraphReference=(");
	// This test comes before the table is built, so a text without macro nodes does not load the
	// macro libraries.
	if (!Text.Contains(TEXT("K2Node_MacroInstance")) || !Text.Contains(Marker)) { return 0; }
	const TMap<FString, FMacroEntry> Macros = BuildMacroTable();
	if (Macros.Num() == 0) { return 0; }

	TArray<FReplacement> Replacements;
	int32 SearchFrom = 0;
	while (true)
	{
		const int32 Start = Text.Find(Marker, ESearchCase::IgnoreCase, ESearchDir::FromStart, SearchFrom);
		if (Start == INDEX_NONE) { break; }
		// The marker ends with the opening parenthesis, so its last character is where the
		// matching starts.
		const int32 Open = Start + Marker.Len() - 1;
		const int32 Close = FindMatchingParenthesis(Text, Open);
		// Without a closing parenthesis there is no telling where this reference ends, so the
		// search stops. Replacements found before it are still applied.
		if (Close == INDEX_NONE) { break; }
		// The position moves on before the checks below, because each of them can skip to the next
		// round. Left until after them, a skipped reference would be found again without end.
		SearchFrom = Close + 1;

		const FString Body = Text.Mid(Open + 1, Close - Open - 1);
		if (IsCompleteMacroReference(Body)) { continue; }
		const FString Name = MacroNameOfReference(Body);
		if (Name.IsEmpty()) { continue; }
		const FMacroEntry* Entry = Macros.Find(Name.ToLower());
		if (!Entry) { continue; }
		Replacements.Add(FReplacement{ Start, Close - Start + 1, CompletedMacroReference(*Entry) });
	}
	// Applied from the last to the first: a replacement changes the length of the text behind it,
	// while the start positions of those still to come lie in front of it and stay right.
	for (int32 Index = Replacements.Num() - 1; Index >= 0; --Index)
	{
		const FReplacement& Replacement = Replacements[Index];
		Text = Text.Left(Replacement.Start) + Replacement.Text + Text.Mid(Replacement.Start + Replacement.Length);
	}
	if (Replacements.Num() > 0)
	{
		UE_LOG(LogOrvaneAI, Log, TEXT("CompleteMacroReferences: completed %d macro reference(s)"), Replacements.Num());
	}
	return Replacements.Num();
}

// Checks a text before anything is imported and stops at the first problem, which goes into
// OutError. Graph may be null; then links can only lead to pins the text itself defines.
bool FOrvaneAIModule::ValidateT3DForImport(const FString& Text, UEdGraph* Graph, FString& OutError)
{
	if (!OrvaneAIRequestLimits::CheckT3DNames(Text, OutError)) { return false; }
	{
		// This is the pattern ResolvePlaceholders uses, so a text that has been through it has no
		// match here. A text that has not is stopped at its first token.
		const FRegexPattern Pattern(PlaceholderPattern);
		FRegexMatcher Matcher(Pattern, Text);
		if (Matcher.FindNext())
		{
			OutError = FString::Printf(TEXT("T3D contains an unresolved placeholder '%s'. Every LINK_/GUID_/NODEREF_/ID_ token must be defined in this write call; a forward reference to an existing node must use edit_blueprint instead."),
				*Text.Mid(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding() - Matcher.GetMatchBeginning()));
			return false;
		}
	}

	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
	// Both collections are filled over the whole text before they are compared, since a link may
	// name a pin whose record comes further down.
	TSet<FString> DefinedPinIds;
	TArray<FString> ReferencedPinIds;
	int32 Depth = 0;
	bool bInMacroInstance = false;
	for (const FString& RawLine : Lines)
	{
		const FString Record = RawLine.TrimStartAndEnd();
		if (Record.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
			// Only a block at depth 0 sets the flag. A sub-object nested in a macro node leaves it
			// alone, so pin records after that sub-object still count as the macro node's.
			if (Depth++ == 0) { bInMacroInstance = Record.Contains(TEXT("K2Node_MacroInstance"), ESearchCase::IgnoreCase); }
			continue;
		}
		// Clamped at 0 so that a surplus End Object cannot push the depth below zero, which would
		// make the next node look nested or leave the macro flag unset.
		if (Record.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase)) { Depth = FMath::Max(0, Depth - 1); continue; }
		if (!OrvaneAIT3DText::LineStartsWith(Record, TEXT("CustomProperties Pin"))) { continue; }
		const FString Excerpt = FirstCharacters(Record, 160);
		if (!HasBalancedParentheses(Record))
		{
			OutError = FString::Printf(TEXT("Unbalanced parentheses in pin record: %s"), *Excerpt);
			return false;
		}
		OrvaneAIT3DText::FValue Pin;
		OrvaneAIT3DText::ReadPinRecord(Record, Pin);
		const OrvaneAIT3DText::FValue* PinIdValue = Pin.Find(TEXT("PinId"));
		const FString PinIdText = PinIdValue ? PinIdValue->AsText() : FString();
		FGuid PinId;
		// A zero id is refused along with an unreadable one. SanitizeImportedNodes leaves zero ids
		// out of its index, so it would remove links that lead to such a pin.
		if (PinIdText.IsEmpty() || !ParseNonZeroGuid(PinIdText, PinId))
		{
			OutError = FString::Printf(TEXT("Pin record has a missing or invalid PinId ('%s'): %s"), *PinIdText, *Excerpt);
			return false;
		}
		// Stored in the GuidText form, as the referenced ids and the graph's ids are; the string
		// comparison at the end depends on that.
		DefinedPinIds.Add(GuidText(PinId));
		// A macro's tunnel may have an unnamed pin: the engine writes that record without any PinName field.
		const OrvaneAIT3DText::FValue* PinName = Pin.Find(TEXT("PinName"));
		// The exception covers a macro pin with no PinName field at all. A PinName that is present
		// but empty is refused in a macro node too.
		const bool bUnnamedMacroPin = bInMacroInstance && !PinName;
		if ((!PinName || PinName->AsText().IsEmpty()) && !bUnnamedMacroPin)
		{
			OutError = FString::Printf(TEXT("Pin record is missing a non-empty PinName=\"...\": %s"), *Excerpt);
			return false;
		}
		for (const TPair<FString, FString>& Link : LinkedPinsOf(Pin))
		{
			FGuid Linked;
			if (ParseNonZeroGuid(Link.Value, Linked)) { ReferencedPinIds.Add(GuidText(Linked)); }
		}
	}
	// A text without links needs no comparison, so the pins of the graph are not walked.
	if (ReferencedPinIds.Num() == 0) { return true; }

	TSet<FString> GraphPinIds;
	if (Graph)
	{
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			for (const UEdGraphPin* Pin : Node->Pins) { if (Pin) { GraphPinIds.Add(GuidText(Pin->PinId)); } }
		}
	}
	// A link is accepted if its pin is defined in the text or is already in the graph. Links of
	// the second kind are the ones SanitizeImportedNodes and WireExistingNodeConnections complete
	// after the import.
	for (const FString& Referenced : ReferencedPinIds)
	{
		if (DefinedPinIds.Contains(Referenced) || GraphPinIds.Contains(Referenced)) { continue; }
		OutError = FString::Printf(TEXT("LinkedTo references PinId '%s' which is not defined in this write call and does not exist in the graph. Only link between NEW nodes here; use edit_blueprint to wire to existing nodes."), *Referenced);
		return false;
	}
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// Link repair after an import

namespace
{
	// Names a pin as "Node.Pin" for the refusal warning. A pin without an owning node gets "?" as
	// its node name; Pin itself must not be null.
	FString PinLabel(const UEdGraphPin* Pin)
	{
		const UEdGraphNode* Owner = Pin->GetOwningNodeUnchecked();
		return FString::Printf(TEXT("%s.%s"), Owner ? *Owner->GetName() : TEXT("?"), *Pin->PinName.ToString());
	}

	/**
	 * Links a new pin to a pin of a node that was already in the graph by the schema's rules, as a user's drag would:
	 * a single-link pin loses its old link. A leftover one-sided entry goes first, so the schema sees the real links.
	 */
	void ConnectToExistingPin(const UEdGraphSchema* Schema, UEdGraphPin* NewPin, UEdGraphPin* Existing, TArray<FString>* OutRefused)
	{
		// A link that both pins list is already whole. This early return lets
		// WireExistingNodeConnections come across links that SanitizeImportedNodes has made
		// without making them twice.
		if (NewPin->LinkedTo.Contains(Existing) && Existing->LinkedTo.Contains(NewPin)) { return; }
		// Modify comes before the removal so that the open transaction records the pin as it was.
		if (NewPin->LinkedTo.Contains(Existing)) { NewPin->Modify(); NewPin->LinkedTo.Remove(Existing); }
		if (Existing->LinkedTo.Contains(NewPin)) { Existing->Modify(); Existing->LinkedTo.Remove(NewPin); }
		const FPinConnectionResponse Response = Schema ? Schema->CanCreateConnection(NewPin, Existing)
			: FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("the graph has no schema"));
		// A missing schema has been turned into a disallowing response above, so the first
		// condition fails and Schema is not dereferenced when null.
		if (Response.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(NewPin, Existing)) { return; }
		// Callers that do not want the warnings pass null. AddUnique matters because the same link
		// can be tried twice in one import, from the pins and then from the text, and would be
		// refused twice with the same words.
		if (OutRefused)
		{
			const FString Reason = Response.Message.ToString();
			OutRefused->AddUnique(FString::Printf(TEXT("WARNING: Link %s -> %s was refused by the graph's schema%s and not made."),
				*PinLabel(NewPin), *PinLabel(Existing), Reason.IsEmpty() ? TEXT("") : *FString::Printf(TEXT(" (%s)"), *Reason)));
		}
	}
}

// Repairs the links the imported pins hold, in two passes: the first removes entries that lead
// nowhere, the second completes links to older nodes. The second reads the targets without a null
// check and so relies on the first. The nodes must belong to one graph, since only the first graph
// found is indexed.
void FOrvaneAIModule::SanitizeImportedNodes(const TSet<UEdGraphNode*>& Nodes, TArray<FString>* OutRefused)
{
	UEdGraph* Graph = nullptr;
	for (UEdGraphNode* Node : Nodes)
	{
		// The assignment inside the condition is intended: the loop ends at the first node that
		// has a graph. If none has one, the index stays empty and the first pass removes all links
		// of these nodes.
		if (Node && (Graph = Node->GetGraph())) { break; }
	}
	const UEdGraphSchema* Schema = Graph ? Graph->GetSchema() : nullptr;
	// Only the keys are used, to ask whether the graph has an id. Two pins with one id overwrite
	// each other here without harm, which matters because duplicate ids are renewed after this
	// step.
	TMap<FGuid, UEdGraphPin*> PinIndex;
	if (Graph)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			for (UEdGraphPin* Pin : Node->Pins) { if (Pin && Pin->PinId.IsValid()) { PinIndex.Add(Pin->PinId, Pin); } }
		}
	}

	// Entries that lead nowhere in this graph: a null entry, or a pin whose PinId the graph does not have.
	for (UEdGraphNode* Node : Nodes)
	{
		if (!Node) { continue; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			// Walked from the end, so that removing an entry does not shift those still to be
			// visited.
			for (int32 Index = Pin->LinkedTo.Num() - 1; Index >= 0; --Index)
			{
				const UEdGraphPin* Target = Pin->LinkedTo[Index];
				if (!Target || !PinIndex.Contains(Target->PinId)) { Pin->LinkedTo.RemoveAt(Index); }
			}
		}
	}

	// One-sided links into nodes that were already there: complete them where the schema allows, else drop them.
	for (UEdGraphNode* Node : Nodes)
	{
		if (!Node) { continue; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			for (int32 Index = Pin->LinkedTo.Num() - 1; Index >= 0; --Index)
			{
				if (Index >= Pin->LinkedTo.Num()) { continue; } // an earlier connection broke links of this pin
				UEdGraphPin* Target = Pin->LinkedTo[Index];
				// Null entries were removed in the pass above, so Target can be read directly.
				UEdGraphNode* TargetNode = Target->GetOwningNodeUnchecked();
				// Left alone are targets without an owner, links between two imported nodes, and
				// links the older pin already lists. What remains is a link that only the new pin
				// knows about.
				if (!TargetNode || Nodes.Contains(TargetNode) || Target->LinkedTo.Contains(Pin)) { continue; }
				ConnectToExistingPin(Schema, Pin, Target, OutRefused);
			}
		}
	}
}

// Goes through the links once more, this time from the text, so that a link to an older node is
// tried even if the import left no entry for it on the new pin. It finds pins by the ids in the
// text, so it must run before RenewDuplicateImportIds changes any of them.
void FOrvaneAIModule::WireExistingNodeConnections(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const FString& Text, TArray<FString>* OutRefused)
{
	if (!Graph) { return; }
	const UEdGraphSchema* Schema = Graph->GetSchema();
	TMap<FString, UEdGraphNode*> NodesByName; // lower-cased names
	TMap<FString, UEdGraphPin*> PinsById;     // upper-case GUID text
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		NodesByName.Add(Node->GetName().ToLower(), Node);
		for (UEdGraphPin* Pin : Node->Pins) { if (Pin) { PinsById.Add(Pin->PinId.ToString(EGuidFormats::Digits).ToUpper(), Pin); } }
	}

	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
	FString CurrentName;
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStartAndEnd();
		if (Line.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
			// The search text Name=" is six characters long, so the name starts at NameAt + 6. In
			// a line where it is found at 13 and the closing quote at 22, the name has 22 - 13 - 6
			// = 3 characters.
			const int32 NameAt = Line.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			const int32 Close = NameAt == INDEX_NONE ? INDEX_NONE : Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close != INDEX_NONE) { CurrentName = Line.Mid(NameAt + 6, Close - NameAt - 6); }
			continue;
		}
		if (Line.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase))
		{
			CurrentName.Reset();
			continue;
		}
		OrvaneAIT3DText::FValue Record;
		if (!OrvaneAIT3DText::ReadPinRecord(Line, Record)) { continue; }
		const TArray<TPair<FString, FString>> Links = LinkedPinsOf(Record);
		if (Links.Num() == 0) { continue; }

		UEdGraphNode** Owner = NodesByName.Find(CurrentName.ToLower());
		// The block's name must lead to a node of this import. If no node has that name, or an
		// older node has it, the links of the record are passed over and the older node is not
		// rewired.
		if (!Owner || !Nodes.Contains(*Owner)) { continue; }
		const OrvaneAIT3DText::FValue* PinIdValue = Record.Find(TEXT("PinId"));
		// The id is looked up as text, so it matches when written as 32 hex digits without
		// separators. That is the form ResolvePlaceholders puts in for a token.
		UEdGraphPin** NewPin = PinIdValue ? PinsById.Find(PinIdValue->AsText().ToUpper()) : nullptr;
		if (!NewPin) { continue; }
		UEdGraphPin* Pin = *NewPin;

		for (const TPair<FString, FString>& Link : Links)
		{
			const FString& NodeName = Link.Key;
			UEdGraphNode** Named = NodesByName.Find(NodeName.ToLower());
			// Links between two nodes of this import are left as the importer made them; only
			// links that lead to an older node go on from here.
			if (!Named || Nodes.Contains(*Named)) { continue; }
			UEdGraphPin** Found = PinsById.Find(Link.Value.ToUpper());
			if (!Found) { continue; }
			ConnectToExistingPin(Schema, Pin, *Found, OutRefused);
			UEdGraphPin* Target = *Found;
			UE_LOG(LogOrvaneAI, Log, TEXT("Wired %s.%s <-> %s.%s"), *CurrentName, *Pin->PinName.ToString(), *NodeName, *Target->PinName.ToString());
		}
	}
}

// ----------------------------------------------------------------------------------------------------------
// T3D import

namespace
{
	// Menu names quoted as examples in two messages: the warning about missing nodes and the
	// answer when no node stayed.
	const TCHAR* const AnimNodeMenuNames = TEXT("\"Blend\", \"Play 'Asset'\"");

	/**
	 * Every top-level "Begin Object" counts as one requested node, named by its quoted Name=. Nested blocks (legacy
	 * pin sub-objects, a material node's expression) belong to their node.
	 */
	void CountRequestedNodes(const FString& Text, int32& OutCount, TArray<FString>& OutNames)
	{
		// The count and the names are added to what the caller passes in, so it must start with 0
		// and an empty array. A block without a quoted Name= is counted but adds no name, so there
		// can be fewer names than nodes.
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
		int32 Depth = 0;
		for (const FString& RawLine : Lines)
		{
			const FString Line = RawLine.TrimStartAndEnd();
			if (Line.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase)) { Depth = FMath::Max(0, Depth - 1); continue; }
			// The depth rises only for a Begin Object line, because the first condition ends the
			// test for other lines. It must also rise for nested blocks that are not counted, or
			// their End Object would close the node around them and the next sub-object would
			// count as a node.
			if (!Line.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase) || Depth++ > 0) { continue; }
			++OutCount;
			const int32 NameAt = Line.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			const int32 Close = NameAt == INDEX_NONE ? INDEX_NONE : Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close != INDEX_NONE) { OutNames.Add(Line.Mid(NameAt + 6, Close - NameAt - 6)); }
		}
	}

	/** Whether the node may live in the graph: pose nodes only in animation graphs, impure K2 nodes never there. */
	bool IsRefusedByGraphKind(const UEdGraphNode* Node, bool bAnimationGraph)
	{
		// Comments and reroute knots are settled first and stay in either kind of graph, whatever
		// their pins carry.
		if (Cast<UEdGraphNode_Comment>(Node) || Cast<UK2Node_Knot>(Node)) { return false; }
		if (!bAnimationGraph) { return IsAnimationGraphNode(Node); }
		if (IsAnimationGraphNode(Node)) { return false; }
		// In an animation graph one exec pin is enough to refuse a node. A variable getter has
		// none and stays, while a Print String node has exec pins and goes.
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin)) { return true; }
		}
		return false;
	}

	/** A top-level Begin Object line's object name and class text ("" when the line is no such line). */
	struct FBeginObjectLine
	{
		// Name is never empty in the list BeginObjectLines returns. ClassText is empty when the
		// line has no Class= part, and both users of the list skip such lines.
		FString Name;
		FString ClassText;
	};

	TArray<FBeginObjectLine> BeginObjectLines(const FString& Text)
	{
		// Depth is not tracked, so the lines of nested blocks are listed as well. The callers keep
		// only lines whose name is among the missing nodes.
		TArray<FBeginObjectLine> Result;
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, /*bCullEmpty=*/true);
		for (const FString& Line : Lines)
		{
			const int32 At = Line.Find(TEXT("Begin Object"), ESearchCase::IgnoreCase);
			if (At == INDEX_NONE) { continue; }
			const FString Rest = Line.Mid(At);
			const int32 NameAt = Rest.Find(TEXT("Name=\""), ESearchCase::IgnoreCase);
			if (NameAt == INDEX_NONE) { continue; }
			const int32 Close = Rest.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameAt + 6);
			if (Close == INDEX_NONE) { continue; }
			FBeginObjectLine Entry;
			Entry.Name = Rest.Mid(NameAt + 6, Close - NameAt - 6);
			const int32 ClassAt = Rest.Find(TEXT("Class="), ESearchCase::IgnoreCase);
			if (ClassAt != INDEX_NONE)
			{
				// The class text runs to the next blank: Class=/Script/BlueprintGraph.K2Node_Knot
				// gives "/Script/BlueprintGraph.K2Node_Knot". The 6 is the length of "Class=".
				int32 End = ClassAt + 6;
				while (End < Rest.Len() && Rest[End] != TEXT(' ') && Rest[End] != TEXT('\t') && Rest[End] != TEXT('\r')) { ++End; }
				Entry.ClassText = Rest.Mid(ClassAt + 6, End - ClassAt - 6);
			}
			if (!Entry.Name.IsEmpty()) { Result.Add(MoveTemp(Entry)); }
		}
		return Result;
	}

	bool IsNamedIn(const TArray<FString>& Names, const FString& Name)
	{
		// Case is ignored because object names in the engine do not differ by case alone.
		return Names.ContainsByPredicate([&Name](const FString& Missing) { return Missing.Equals(Name, ESearchCase::IgnoreCase); });
	}

	/** Why a requested node that the import did not produce was refused, from the classes its Begin Object lines name. */
	TArray<FString> ExplainMissingNodes(const FString& Text, const TArray<FString>& MissingNames, bool bAnimationGraph)
	{
		TArray<FString> Explanations;
		for (const FBeginObjectLine& Line : BeginObjectLines(Text))
		{
			if (!IsNamedIn(MissingNames, Line.Name) || Line.ClassText.IsEmpty()) { continue; }
			const UClass* Class = UClass::TryFindTypeSlow<UClass>(Line.ClassText);
			// A class that cannot be found says nothing about the kind of node. Such blocks are
			// reported by UnknownNodeClasses instead.
			if (!Class) { continue; }
			const bool bAnimationClass = IsAnimationGraphNodeClass(Class);
			// Only a mismatch between class and graph is explained. A missing node whose class
			// fits the graph gets no entry, and with no entries at all MissingNodesWarning gives
			// its general advice on function references.
			if (bAnimationGraph && !bAnimationClass)
			{
				Explanations.Add(FString::Printf(TEXT("%s (%s is a K2 node, not legal in an animation graph)"), *Line.Name, *Class->GetName()));
			}
			else if (!bAnimationGraph && bAnimationClass)
			{
				Explanations.Add(FString::Printf(TEXT("%s (%s is an animation node, not legal in a K2 graph)"), *Line.Name, *Class->GetName()));
			}
		}
		return Explanations;
	}

	/** The requested blocks whose class this editor does not have, "Name (class)": their text imports nothing. */
	FString UnknownNodeClasses(const FString& Text, const TArray<FString>& MissingNames)
	{
		TArray<FString> Unknown;
		for (const FBeginObjectLine& Line : BeginObjectLines(Text))
		{
			if (IsNamedIn(MissingNames, Line.Name) && !Line.ClassText.IsEmpty() && !UClass::TryFindTypeSlow<UClass>(Line.ClassText))
			{
				Unknown.Add(FString::Printf(TEXT("%s (%s)"), *Line.Name, *Line.ClassText));
			}
		}
		return FString::Join(Unknown, TEXT(", "));
	}

	FString MissingNodesWarning(const FString& Text, int32 Requested, const TArray<FString>& RequestedNames, const TSet<UEdGraphNode*>& Imported, bool bAnimationGraph)
	{
		// The number comes from counting and the names from comparing, so the two need not agree:
		// a block without a quoted name adds to Failed but cannot be listed as missing. The caller
		// asks for this warning only when Failed is at least 1.
		const int32 Failed = Requested - Imported.Num();
		TSet<FString> ImportedNames; // lower-cased
		for (const UEdGraphNode* Node : Imported) { ImportedNames.Add(Node->GetName().ToLower()); }
		TArray<FString> Missing;
		for (const FString& Name : RequestedNames)
		{
			if (!ImportedNames.Contains(Name.ToLower())) { Missing.Add(Name); }
		}

		FString Warning = FString::Printf(TEXT("WARNING: %d of %d nodes failed to import (silently rejected by UE)"), Failed, Requested);
		if (Missing.Num() > 0) { Warning += TEXT(". Missing: ") + FString::Join(Missing, TEXT(", ")); }
		if (const FString Unknown = UnknownNodeClasses(Text, Missing); !Unknown.IsEmpty()) { Warning += TEXT(". Unknown node class: ") + Unknown; }
		const TArray<FString> Explanations = ExplainMissingNodes(Text, Missing, bAnimationGraph);
		// With no conflict between class and graph to report, the warning points at function
		// references. Otherwise it gives the conflicts and a hint for this kind of graph.
		if (Explanations.Num() == 0)
		{
			return Warning + TEXT(". Check FunctionReference paths. For math: use MemberParent=Class'/Script/Engine.KismetMathLibrary', MemberName=\"Multiply_DoubleDouble\"");
		}
		const FString Hint = bAnimationGraph
			? FString::Printf(TEXT("Use insert_node with anim node menu names (e.g. %s) for animation graphs."), AnimNodeMenuNames)
			: FString(TEXT("Animation nodes only belong in an Animation Blueprint's anim graph."));
		return Warning + FString::Printf(TEXT(". Schema rejection: %s. %s"), *FString::Join(Explanations, TEXT("; ")), *Hint);
	}

	// Describes one node for the answer. HandleInjectT3D calls it after compiling, so pins,
	// defaults and links are shown as they stand then and may differ from the text that was sent.
	TSharedRef<FJsonObject> ImportedNodeJson(const UEdGraphNode* Node)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Node->GetName());
		Entry->SetStringField(TEXT("class"), Node->GetClass()->GetName());
		Entry->SetStringField(TEXT("title"), FullTitle(Node));
		TArray<TSharedPtr<FJsonValue>> Pins;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			const TSharedRef<FJsonObject> PinEntry = MakeShared<FJsonObject>();
			PinEntry->SetStringField(TEXT("name"), Pin->PinName.ToString());
			PinEntry->SetStringField(TEXT("direction"), Pin->Direction == EGPD_Input ? TEXT("input") : TEXT("output"));
			PinEntry->SetStringField(TEXT("type"), Pin->PinType.PinCategory.ToString());
			// An empty default is left out of the entry, and so is linked_to for a pin without
			// links; a reader must treat a missing field as empty.
			if (!Pin->DefaultValue.IsEmpty()) { PinEntry->SetStringField(TEXT("default"), Pin->DefaultValue); }
			if (Pin->LinkedTo.Num() > 0)
			{
				TArray<FString> Links;
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					const UEdGraphNode* Owner = Link ? Link->GetOwningNodeUnchecked() : nullptr;
					if (Owner) { Links.Add(FString::Printf(TEXT("%s.%s"), *Owner->GetName(), *Link->PinName.ToString())); }
				}
				PinEntry->SetArrayField(TEXT("linked_to"), OrvaneAIUtils::StringValues(Links));
			}
			Pins.Add(MakeShared<FJsonValueObject>(PinEntry));
		}
		Entry->SetArrayField(TEXT("pins"), Pins);
		return Entry;
	}

	/** New nodes go beside the existing nodes they are wired to; clusters wired to none are reported back. */
	void PlaceImportedNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, TSet<UEdGraphNode*>& OutUnanchored)
	{
		// OutUnanchored receives the nodes that found no older node to stand beside;
		// HandleInjectT3D passes them on to RecordUnanchoredSpawns.
		FOrvaneAILayout::PlaceNewNodes(Graph, Nodes, &OutUnanchored, /*bForceClusterLayout=*/false);
	}

	void LayOutImportedNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
	{
		// The layout may move older nodes of the new nodes' connected parts too: the undo entry records them all.
		for (UEdGraphNode* Node : Graph->Nodes) { if (Node) { Node->Modify(); } }
		FOrvaneAILayout::FormatNodes(Graph, Nodes, /*bInsertReroutes=*/false, /*bGroupEvents=*/false);
	}
}

namespace
{
	/** What one import produced: the nodes that stayed and the descriptions of those the graph's kind refused. */
	struct FImportOutcome
	{
		// A node is in one of the two, not both. Rejected holds text instead of pointers because
		// those nodes have been removed from the graph by the time the messages are written.
		TSet<UEdGraphNode*> Imported;
		TArray<FString> Rejected;
	};

	/** The import itself, inside the caller's transaction: the nodes, less those that do not belong in this kind of graph. */
	FImportOutcome ImportIntoGraph(UBlueprint* Blueprint, UEdGraph* Graph, const FString& Text, bool bAnimationGraph)
	{
		FImportOutcome Outcome;
		// Graph and blueprint are recorded before the import adds anything, so that undo returns
		// to the state without the new nodes.
		Graph->Modify(true);
		Blueprint->Modify(true);
		FEdGraphUtilities::ImportNodesFromText(Graph, Text, Outcome.Imported);

		// The refused nodes are collected first because the loop below removes them from Imported,
		// which must not change while it is being walked.
		TArray<UEdGraphNode*> Refused;
		for (UEdGraphNode* Node : Outcome.Imported)
		{
			if (Node && IsRefusedByGraphKind(Node, bAnimationGraph)) { Refused.Add(Node); }
		}
		for (UEdGraphNode* Node : Refused)
		{
			// The description is taken while the node is still in the graph, before RemoveNode.
			Outcome.Rejected.Add(FString::Printf(TEXT("%s (%s)"), *Node->GetName(), *Node->GetClass()->GetName()));
			Outcome.Imported.Remove(Node);
			// No recompile for each removed node: HandleInjectT3D compiles once at the end,
			// provided some node stayed.
			FBlueprintEditorUtils::RemoveNode(Blueprint, Node, /*bDontRecompile=*/true);
		}
		return Outcome;
	}

	/** The ids the import renewed, so the caller can tell the nodes apart from those it copied them from. */
	TArray<TSharedPtr<FJsonValue>> RenewedIdsJson(const TArray<FOrvaneAIModule::FRenewedImportId>& Renewed)
	{
		TArray<TSharedPtr<FJsonValue>> Entries;
		for (const FOrvaneAIModule::FRenewedImportId& Id : Renewed)
		{
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("node"), Id.Node);
			// An entry without "pin" is about the node's own GUID; one with it is about the id of
			// that pin.
			if (!Id.Pin.IsEmpty()) { Entry->SetStringField(TEXT("pin"), Id.Pin); }
			Entry->SetStringField(TEXT("old_guid"), Id.Old.ToString(EGuidFormats::Digits).ToUpper());
			Entry->SetStringField(TEXT("new_guid"), Id.New.ToString(EGuidFormats::Digits).ToUpper());
			Entries.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Entries;
	}

	/** The answer when no node stayed: nothing imported at all, or everything refused by the graph's kind. */
	void AnswerNothingImported(const FHttpResultCallback& OnComplete, const FString& Text, const FImportOutcome& Outcome, int32 Requested, const TArray<FString>& RequestedNames, bool bAnimationGraph)
	{
		// With no rejected node the engine made nothing from the text, and the answer is
		// IMPORT_FAILED. If it made nodes and all were refused, the answer is SCHEMA_MISMATCH,
		// even when some requested blocks produced no node at all.
		if (Outcome.Rejected.Num() == 0)
		{
			FString Message = FString::Printf(TEXT("ImportNodesFromText produced no nodes from %d Begin Object block(s). Check T3D format."), Requested);
			if (RequestedNames.Num() > 0) { Message += TEXT(" Requested nodes: ") + FString::Join(RequestedNames, TEXT(", ")); }
			// Nothing was imported, so all requested names are passed as the missing ones.
			if (const FString Unknown = UnknownNodeClasses(Text, RequestedNames); !Unknown.IsEmpty()) { Message += TEXT(". Unknown node class: ") + Unknown; }
			FOrvaneAIModule::SendError(OnComplete, TEXT("IMPORT_FAILED"), Message, {
				TEXT("Verify the FunctionReference path is correct. For math: MemberParent=Class'/Script/Engine.KismetMathLibrary'"),
				TEXT("Use read_blueprint(mode='t3d') on a similar existing node to see the correct format"),
				TEXT("UE5 uses DoubleDouble not FloatFloat: Multiply_DoubleDouble, Add_DoubleDouble"),
			});
			return;
		}
		const FString Suggestion = bAnimationGraph
			? FString::Printf(TEXT("This is an animation graph: impure (exec) nodes are not legal here \u2014 pure data nodes (variable getters, pure functions, struct breaks, knots) ARE. For pose nodes use insert_node with anim node menu names (e.g. %s)."), AnimNodeMenuNames)
			: FString(TEXT("Animation pose nodes only belong in an Animation Blueprint's anim graph, not in a K2 (event/function) graph."));
		FOrvaneAIModule::SendError(OnComplete, TEXT("SCHEMA_MISMATCH"),
			FString::Printf(TEXT("Node(s) rejected by the target graph's schema and not added: %s."), *FString::Join(Outcome.Rejected, TEXT(", "))), { Suggestion });
	}

	/** Refused nodes, requested nodes the engine did not make, and calls of functions that do not resolve. */
	TArray<FString> ImportWarnings(const FString& Text, const FImportOutcome& Outcome, int32 Requested, const TArray<FString>& RequestedNames, bool bAnimationGraph)
	{
		TArray<FString> Warnings;
		if (Outcome.Rejected.Num() > 0)
		{
			const TCHAR* Reason = bAnimationGraph
				? TEXT("In an animation graph, impure (exec) nodes are not legal \u2014 pure data nodes (getters, pure functions, struct breaks) are.")
				: TEXT("Animation pose nodes only belong in an anim graph.");
			Warnings.Add(FString::Printf(TEXT("WARNING: %d node(s) were rejected by the target graph's schema and NOT added: %s. %s"),
				Outcome.Rejected.Num(), *FString::Join(Outcome.Rejected, TEXT(", ")), Reason));
		}
		// Refused nodes have already left Imported and are counted again here. With 5 requested, 1
		// refused and 1 that the engine did not make, 3 are imported and the text says "2 of 5".
		if (Requested - Outcome.Imported.Num() >= 1) { Warnings.Add(MissingNodesWarning(Text, Requested, RequestedNames, Outcome.Imported, bAnimationGraph)); }
		for (const UEdGraphNode* Node : Outcome.Imported)
		{
			const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node);
			// A call node can be imported although its function does not exist. Naming it here
			// tells the caller which node to correct, next to the compiler's own messages.
			if (Call && !Call->GetTargetFunction())
			{
				Warnings.Add(FString::Printf(TEXT("WARNING: Node '%s' has unresolved function '%s'. This will cause compilation errors."),
					*Node->GetName(), *Call->FunctionReference.GetMemberName().ToString()));
			}
		}
		return Warnings;
	}
}

// Runs in three stages. Preparing and checking the text leaves the graph unchanged, so an error
// there needs no undo. One transaction then holds the graph edits. Last come compile, save and an
// answer that reads the nodes back. Problems with single nodes or links become warnings; an error
// is sent only if no node stays.
bool FOrvaneAIModule::HandleInjectT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	const FString T3DText = OptionalString(Body, TEXT("t3d"));
	if (T3DText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'t3d' field is required and must be non-empty"));
		return true;
	}
	bool bAutoLayout = false;
	Body->TryGetBoolField(TEXT("auto_layout"), bAutoLayout);

	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphText);
	if (!Graph)
	{
		SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText));
		return true;
	}

	// Tokens are resolved before the check, which refuses them and needs real GUIDs as pin ids.
	// From here on Prepared is used throughout, because the names and ids that the later steps
	// look up must be those that were imported.
	FString Prepared = ResolvePlaceholders(T3DText);
	CompleteMacroReferences(Prepared);
	FString ValidationError;
	if (!ValidateT3DForImport(Prepared, Graph, ValidationError))
	{
		SendError(OnComplete, TEXT("INVALID_T3D"), ValidationError, {
			TEXT("Every pin needs a valid PinId (use LINK_* placeholders) and a non-empty PinName."),
			TEXT("Only use LinkedTo between NEW nodes in this call; wire to existing nodes with edit_blueprint."),
			TEXT("Read a similar existing node with read_blueprint(mode='t3d') to copy the exact pin format."),
		});
		return true;
	}

	// Counted from the text, since the importer reports only the nodes it made. The difference
	// between the two is what the warnings and nodes_rejected are based on.
	int32 Requested = 0;
	TArray<FString> RequestedNames;
	CountRequestedNodes(Prepared, Requested, RequestedNames);
	const bool bAnimationGraph = IsAnimationNodeGraph(Graph);
	FImportOutcome Outcome;
	TArray<FString> RefusedLinks;
	TSet<UEdGraphNode*> Unanchored;
	TArray<FRenewedImportId> RenewedIds;
	{
		// One undo entry holds all the write changes in the graph: the nodes, their links to older nodes (which the
		// schema may take from other pins), placement and layout. Compiling and saving are no graph changes.
		const FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "InjectT3D", "Orvane: Inject T3D Nodes"));
		Outcome = ImportIntoGraph(Blueprint, Graph, Prepared, bAnimationGraph);
		if (Outcome.Imported.Num() > 0)
		{
			// The order of these steps matters. Both link repairs find pins by the ids from the
			// text, so the ids are renewed only after them. Placement comes later still, because
			// it puts new nodes beside the older ones they are wired to.
			SanitizeImportedNodes(Outcome.Imported, &RefusedLinks);
			WireExistingNodeConnections(Graph, Outcome.Imported, Prepared, &RefusedLinks);
			RenewedIds = RenewDuplicateImportIds(Graph, Outcome.Imported);
			PlaceImportedNodes(Graph, Outcome.Imported, Unanchored);
			// Placement is done in any case; the full layout is added only when the body asks for
			// it, as it can also move older nodes.
			if (bAutoLayout) { LayOutImportedNodes(Graph, Outcome.Imported); }
		}
	}
	// Answered after the transaction has closed, and before the compile and the save, so an import
	// that leaves no node triggers neither.
	if (Outcome.Imported.Num() == 0)
	{
		AnswerNothingImported(OnComplete, Prepared, Outcome, Requested, RequestedNames, bAnimationGraph);
		return true;
	}
	TArray<FString> Warnings = ImportWarnings(Prepared, Outcome, Requested, RequestedNames, bAnimationGraph);
	// Refused links do not undo the import: the nodes stay and the caller gets one warning for
	// each link.
	Warnings.Append(RefusedLinks);
	RecordUnanchoredSpawns(BlueprintText, Unanchored);

	// Marked, compiled and saved once, after all nodes, links and positions are final, so the
	// saved blueprint holds the complete result.
	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log(/*bIsCompatibleWithEvents=*/true);
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);

	TArray<UEdGraphNode*> ImportedList;
	TArray<TSharedPtr<FJsonValue>> NodeEntries;
	for (UEdGraphNode* Node : Outcome.Imported)
	{
		ImportedList.Add(Node);
		NodeEntries.Add(MakeShared<FJsonValueObject>(ImportedNodeJson(Node)));
	}
	const int32 Missing = Requested - Outcome.Imported.Num();
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetNumberField(TEXT("nodes_requested"), Requested);
	Data->SetNumberField(TEXT("nodes_imported"), Outcome.Imported.Num());
	// The field covers both refused nodes and those the engine did not make, and appears only when
	// there are some. With 4 requested and 3 imported it is 1; with equal numbers it is absent.
	if (Missing >= 1) { Data->SetNumberField(TEXT("nodes_rejected"), Missing); }
	// Only an error status counts as failure. A blueprint that compiles with warnings reports
	// success, with the warnings in compile_messages.
	Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
	Data->SetArrayField(TEXT("compile_messages"), CompilerMessagesJson(Log, &ImportToolSeverity));
	if (Warnings.Num() > 0) { Data->SetArrayField(TEXT("import_warnings"), OrvaneAIUtils::StringValues(Warnings)); }
	if (RenewedIds.Num() > 0) { Data->SetArrayField(TEXT("renewed_guids"), RenewedIdsJson(RenewedIds)); }
	Data->SetArrayField(TEXT("imported_nodes"), NodeEntries);
	// Exported from the nodes themselves after the compile, not copied from the request, so it
	// shows the names, positions and renewed ids that later calls must use.
	Data->SetStringField(TEXT("readback_t3d"), StripT3D(ExportNodes(ImportedList)));
	SendSuccess(OnComplete, Data);
	return true;
}
