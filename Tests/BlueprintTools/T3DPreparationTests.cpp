// T3D text preparation and validation (placeholders, macro references, pin records) and the link repair after an
// import (stale and one-sided links, links declared to nodes that were already in the graph).
#include "BlueprintToolsTestSupport.h"

#include "EdGraphUtilities.h"
#include "K2Node_CustomEvent.h"
#include "StandIn/StandardMacros.h"

using namespace BlueprintToolsTest;

namespace
{
	using FT3DPreparationTest = FBlueprintToolsTest;

	// Two well-formed ids that differ: the records below use Ones as a pin's own PinId and Twos as
	// the target of a link, so a message that quotes an id shows which of the two it means.
	const FString Ones = TEXT("11111111111111111111111111111111");
	const FString Twos = TEXT("22222222222222222222222222222222");

	// One node with its placeholders still in place. LINK_EXEC stands twice, as the PinId of
	// "execute" and as the link target of "then", so the text validates without a graph only when
	// both places receive the same GUID.
	FString PrintNodeText()
	{
		return TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"K2Node_CallFunction_9\"\n")
			TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n")
			TEXT("   NodeGuid=GUID_MYNODE\n")
			TEXT("   CustomProperties Pin (PinId=LINK_EXEC,PinName=\"execute\",PinType.PinCategory=\"exec\")\n")
			TEXT("   CustomProperties Pin (PinId=LINK_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(K2Node_CallFunction_9 LINK_EXEC,))\n")
			TEXT("End Object\n");
	}

	// With a null Graph only the pins defined in Text can be link targets. OutError is overwritten
	// on each call that passes it, success included, so one string can serve several checks in a
	// row.
	bool Validates(const FString& Text, UEdGraph* Graph, FString* OutError = nullptr)
	{
		FString Error;
		const bool bValid = FOrvaneAIModule::ValidateT3DForImport(Text, Graph, Error);
		if (OutError) { *OutError = Error; }
		return bValid;
	}

	// Wraps Fields, given without the outer parentheses, in a knot node. The class matters: a pin
	// without a name is refused here, while the same pin line in a macro instance is accepted.
	FString PinRecord(const FString& Fields)
	{
		return TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"K\"\n   CustomProperties Pin (") + Fields + TEXT(")\nEnd Object\n");
	}
}

TEST_F(FT3DPreparationTest, PlaceholdersBecomeOneGuidPerToken)
{
	// Six parts, one rule each: A and C repeat a token, B has A's token as its beginning, D and F
	// have the prefix in the wrong case, and E uses another prefix. Mid(2) below cuts off the
	// letter and "=".
	const FString Resolved = FOrvaneAIModule::ResolvePlaceholders(TEXT("A=LINK_A B=LINK_AB C=LINK_A D=link_a E=GUID_x F=Link_A"));
	TArray<FString> Parts;
	Resolved.ParseIntoArray(Parts, TEXT(" "));
	// The checks below index up to Parts[5], so a wrong count has to end the test here.
	ASSERT_EQ(Parts.Num(), 6) << Utf8(Resolved);
	const FString A = Parts[0].Mid(2);
	const FString B = Parts[1].Mid(2);
	FGuid Guid;
	EXPECT_TRUE(FGuid::Parse(A, Guid) && Guid.IsValid()) << Utf8(A);
	EXPECT_TRUE(FGuid::Parse(B, Guid) && Guid.IsValid()) << Utf8(B);
	// 32 characters means the digits alone, without hyphens or braces.
	EXPECT_EQ(A.Len(), 32);
	EXPECT_EQ(A, A.ToUpper());
	EXPECT_EQ(Parts[2].Mid(2), A);
	EXPECT_NE(A, B) << "LINK_AB is its own token";
	EXPECT_EQ(Parts[3], TEXT("D=link_a")) << "lower-case prefixes are no tokens";
	EXPECT_FALSE(Resolved.Contains(TEXT("GUID_"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Parts[5], TEXT("F=Link_A"));
	EXPECT_EQ(FOrvaneAIModule::ResolvePlaceholders(TEXT("nothing to do")), TEXT("nothing to do"));
	// Each text holds a prefix in the middle of a word: "ID_" follows the L in VALID_FLAG and the
	// R in GRID_SIZE, the others follow a letter, an underscore or a digit. Replacing there would
	// corrupt ordinary property names.
	for (const TCHAR* Kept : { TEXT("VALID_FLAG"), TEXT("GRID_SIZE=16"), TEXT("MaxLINK_A"), TEXT("X_GUID_B"), TEXT("2ID_C") })
	{
		EXPECT_EQ(FOrvaneAIModule::ResolvePlaceholders(Kept), Kept) << "no token inside a longer identifier";
	}
	// An opening parenthesis and a line break both let a token begin, so ID_X and NODEREF_Y are
	// replaced. The comma before GRID_SIZE does not make the "ID_" inside that word a token.
	const FString AtBoundaries = FOrvaneAIModule::ResolvePlaceholders(TEXT("(ID_X,GRID_SIZE)\nNODEREF_Y"));
	EXPECT_TRUE(AtBoundaries.Contains(TEXT(",GRID_SIZE)"), ESearchCase::CaseSensitive)) << Utf8(AtBoundaries);
	EXPECT_FALSE(AtBoundaries.Contains(TEXT("ID_X"), ESearchCase::CaseSensitive) || AtBoundaries.Contains(TEXT("NODEREF_"), ESearchCase::CaseSensitive)) << Utf8(AtBoundaries);
	FString Error;
	// The validator has to agree with the resolver on where a token starts: if it took the "ID_"
	// in GRID_SIZE for a leftover placeholder, text that was fully resolved could not be imported.
	EXPECT_TRUE(Validates(FOrvaneAIModule::ResolvePlaceholders(PrintNodeText()) + TEXT("   GRID_SIZE=16\n"), nullptr, &Error)) << Utf8(Error);
}

TEST_F(FT3DPreparationTest, ValidatorAcceptsWellFormedTextAndNamesTheFirstProblem)
{
	EXPECT_TRUE(Validates(FOrvaneAIModule::ResolvePlaceholders(PrintNodeText()), nullptr));

	FString Error;
	// The raw text holds several placeholders; the message names GUID_MYNODE because it comes
	// before LINK_EXEC and LINK_THEN.
	EXPECT_FALSE(Validates(PrintNodeText(), nullptr, &Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("T3D contains an unresolved placeholder 'GUID_MYNODE'."), ESearchCase::CaseSensitive)) << Utf8(Error);
	// The leftover stands after "End Object", so the search for placeholders has to cover the
	// whole text and not just the object blocks.
	EXPECT_FALSE(Validates(FOrvaneAIModule::ResolvePlaceholders(PrintNodeText()) + TEXT("   NodeGuid=GUID_LEFTOVER\n"), nullptr, &Error));
	EXPECT_TRUE(Error.Contains(TEXT("'GUID_LEFTOVER'"), ESearchCase::CaseSensitive));

	EXPECT_TRUE(Validates(PinRecord(TEXT("PinId=") + Ones + TEXT(",PinName=execute")), nullptr)) << "an unquoted name is fine";

	// The record as the message quotes it: the pin line alone, without the three blanks that
	// PinRecord puts before it.
	const FString NoName = TEXT("CustomProperties Pin (PinId=") + Ones + TEXT(",PinType.PinCategory=\"exec\")");
	EXPECT_FALSE(Validates(PinRecord(TEXT("PinId=") + Ones + TEXT(",PinType.PinCategory=\"exec\"")), nullptr, &Error));
	EXPECT_EQ(Error, TEXT("Pin record is missing a non-empty PinName=\"...\": ") + NoName);
	const FString MacroPins = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_MacroInstance Name=\"M\"\n   ") + NoName + TEXT("\nEnd Object\n");
	EXPECT_TRUE(Validates(MacroPins, nullptr, &Error)) << "a macro's unnamed tunnel pin, as the engine writes it: " << Utf8(Error);
	// The replacement turns the record into PinName="",PinType.PinCategory="exec". The exception
	// for macro instances covers an absent name only, not one that is written and empty.
	EXPECT_FALSE(Validates(MacroPins.Replace(TEXT("PinType"), TEXT("PinName=\"\",PinType")), nullptr)) << "an empty name is still refused";

	EXPECT_FALSE(Validates(PinRecord(TEXT("PinId=notaguid,PinName=\"x\"")), nullptr, &Error));
	EXPECT_EQ(Error, TEXT("Pin record has a missing or invalid PinId ('notaguid'): CustomProperties Pin (PinId=notaguid,PinName=\"x\")"));
	EXPECT_FALSE(Validates(PinRecord(TEXT("PinId=00000000000000000000000000000000,PinName=\"x\"")), nullptr, &Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("Pin record has a missing or invalid PinId"), ESearchCase::CaseSensitive));

	// Id and name are both valid, so the missing ")" is the one thing to report. The record ends
	// with its line: the quoted text stops before "End Object".
	const FString Unclosed = TEXT("Begin Object Class=K2Node_Knot Name=\"K\"\n   CustomProperties Pin (PinId=") + Ones + TEXT(",PinName=\"x\"\nEnd Object\n");
	EXPECT_FALSE(Validates(Unclosed, nullptr, &Error));
	EXPECT_EQ(Error, TEXT("Unbalanced parentheses in pin record: CustomProperties Pin (PinId=") + Ones + TEXT(",PinName=\"x\""));
	// The quoted name holds one "(" and two ")". Counting them would leave the record one closing
	// parenthesis over and refuse it.
	EXPECT_TRUE(Validates(PinRecord(TEXT("PinId=") + Ones + TEXT(",PinName=\"a (quoted) ) paren\"")), nullptr)) << "quoted parentheses do not count";
}

TEST_F(FT3DPreparationTest, LinksMustNameAPinOfTheTextOrTheGraph)
{
	// The text defines Ones alone, so the link to Twos has no target until a graph supplies a pin
	// with that id.
	const FString Text = PinRecord(TEXT("PinId=") + Ones + TEXT(",PinName=\"then\",LinkedTo=(SomeNode ") + Twos + TEXT(",)"));
	FString Error;
	EXPECT_FALSE(Validates(Text, nullptr, &Error));
	EXPECT_EQ(Error, TEXT("LinkedTo references PinId '") + Twos + TEXT("' which is not defined in this write call and does not exist in the graph. Only link between NEW nodes here; use edit_blueprint to wire to existing nodes."));

	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	// Parse writes Twos straight into the existing pin's PinId. The text is unchanged and still
	// says SomeNode, so what makes the link acceptable is the pin id found in the graph.
	FGuid::Parse(Twos, Pin(Existing, TEXT("execute"))->PinId);
	EXPECT_TRUE(Validates(Text, Graph, &Error)) << Utf8(Error);
}

TEST_F(FT3DPreparationTest, MacroReferencesAreCompletedFromTheStandardLibraries)
{
	UBlueprint* Library = UE::StandIn::EnsureStandardMacroLibraries();
	ASSERT_NE(Library, nullptr);
	UEdGraph* ForEach = nullptr;
	// The graph itself is kept, because the expected paths and GUID are read from it further down
	// instead of being written out as literals.
	for (UEdGraph* Graph : Library->MacroGraphs) { if (Graph && Graph->GetName() == TEXT("ForEachLoop")) { ForEach = Graph; } }
	ASSERT_NE(ForEach, nullptr);

	FString Plain = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"X\"\nEnd Object\n");
	// The return value counts the references that were completed, so text without a macro node
	// gives 0.
	EXPECT_EQ(FOrvaneAIModule::CompleteMacroReferences(Plain), 0);

	const FString Complete = FString::Printf(TEXT("MacroGraphReference=(MacroGraph=\"/Script/Engine.EdGraph'%s'\",GraphBlueprint=\"/Script/Engine.Blueprint'%s'\",GraphGuid=%s)"),
		*ForEach->GetPathName(), *Library->GetPathName(), *ForEach->GraphGuid.ToString());
	// M1 has a short macro name and no blueprint, M2 is already complete, and M3 names a macro
	// that does not exist. Only M1 can be completed, hence the count of 1.
	FString Text = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_MacroInstance Name=\"M1\"\n")
		TEXT("   MacroGraphReference=(MacroGraph=\"StandardMacros.ForEachLoop\",GraphBlueprint=None)\n")
		TEXT("End Object\n")
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_MacroInstance Name=\"M2\"\n   ") + Complete + TEXT("\n")
		TEXT("End Object\n")
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_MacroInstance Name=\"M3\"\n")
		TEXT("   MacroGraphReference=(MacroGraph=NoSuchMacro)\n")
		TEXT("End Object\n");
	EXPECT_EQ(FOrvaneAIModule::CompleteMacroReferences(Text), 1);
	const FString Expected = FString::Printf(TEXT("MacroGraphReference=(MacroGraph=\"%s'%s'\",GraphBlueprint=\"%s'%s'\",GraphGuid=%s)"),
		*ForEach->GetClass()->GetPathName(), *ForEach->GetPathName(), *Library->GetClass()->GetPathName(), *Library->GetPathName(), *ForEach->GraphGuid.ToString(EGuidFormats::Digits));
	// The three blanks before and "End Object" right after show that the old value was replaced as
	// a whole: no remainder such as GraphBlueprint=None may follow the new reference.
	EXPECT_TRUE(Text.Contains(TEXT("   ") + Expected + TEXT("\nEnd Object"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_TRUE(Text.Contains(Complete, ESearchCase::CaseSensitive)) << "a complete reference stays as it was";
	// An unknown macro leaves its line as it was; it is neither removed nor counted.
	EXPECT_TRUE(Text.Contains(TEXT("MacroGraphReference=(MacroGraph=NoSuchMacro)"), ESearchCase::CaseSensitive));
}

// ---------------------------------------------------------------------------------------------------------
// Link repair

TEST_F(FT3DPreparationTest, DeclaredLinksToExistingNodesAreMadeOnBothSidesOnce)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UEdGraphPin* ExistingExec = Pin(Existing, TEXT("execute"));
	// The link is written with the existing node's real name and pin id, so that node must be
	// created first. The resolved text is kept in a variable because the wiring reads the same pin
	// ids again after the import.
	const FString Text = FOrvaneAIModule::ResolvePlaceholders(
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"NewEvent\"\n")
		TEXT("   CustomFunctionName=\"Go\"\n")
		TEXT("   CustomProperties Pin (PinId=LINK_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(") + Existing->GetName() + TEXT(" ") + ExistingExec->PinId.ToString() + TEXT(",))\n")
		TEXT("End Object\n"));
	TSet<UEdGraphNode*> Imported;
	FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
	// The next line dereferences the set's first element, which needs a set that is not empty.
	ASSERT_EQ(Imported.Num(), 1);
	UEdGraphNode* NewEvent = *Imported.CreateConstIterator();
	UEdGraphPin* Then = Pin(NewEvent, TEXT("then"));

	FOrvaneAIModule::SanitizeImportedNodes(Imported);
	FOrvaneAIModule::WireExistingNodeConnections(Graph, Imported, Text);
	FOrvaneAIModule::WireExistingNodeConnections(Graph, Imported, Text);
	// Whole arrays are compared, so a duplicate or an additional link fails the test as surely as
	// a missing one.
	EXPECT_EQ(Then->LinkedTo, (TArray<UEdGraphPin*>{ ExistingExec }));
	EXPECT_EQ(ExistingExec->LinkedTo, (TArray<UEdGraphPin*>{ Then })) << "listed once even after a second run";
}

TEST_F(FT3DPreparationTest, SanitizeDropsStaleLinksAndSettlesOneSidedOnes)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UEdGraphNode* New = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UEdGraphNode* NewPeer = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	// A real pin of the same kind of node, but in another blueprint's graph: only its place makes
	// the link to it stale.
	UEdGraphNode* Elsewhere = AddCall(EventGraph(MakeActorBlueprint(TEXT("BP_Elsewhere"))), TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));

	// Adding to LinkedTo directly changes this side alone, whereas MakeLinkTo enters the link on
	// both pins. That is how the one-sided links are produced here.
	UEdGraphPin* Then = Pin(New, TEXT("then"));
	Then->LinkedTo.Add(Pin(Existing, TEXT("execute")));   // one-sided, allowed: completed
	Then->LinkedTo.Add(nullptr);                          // null entry: removed
	Then->LinkedTo.Add(Pin(Elsewhere, TEXT("execute")));  // a pin this graph does not have: removed
	UEdGraphPin* InString = Pin(New, TEXT("InString"));
	InString->LinkedTo.Add(Pin(Existing, TEXT("bPrintToLog"))); // one-sided, input to input: disallowed, removed
	Pin(New, TEXT("execute"))->MakeLinkTo(Pin(NewPeer, TEXT("then"))); // among new nodes: left to the import

	// Existing is left out of the set on purpose: links to it count as links to a node that was
	// there before, while New and NewPeer are the imported ones.
	TSet<UEdGraphNode*> Imported;
	Imported.Add(New);
	Imported.Add(NewPeer);
	FOrvaneAIModule::SanitizeImportedNodes(Imported);
	// Of the three entries one remains. The next check looks at the other end, where Sanitize had
	// to add the missing half.
	EXPECT_EQ(Then->LinkedTo, (TArray<UEdGraphPin*>{ Pin(Existing, TEXT("execute")) }));
	EXPECT_EQ(Pin(Existing, TEXT("execute"))->LinkedTo, (TArray<UEdGraphPin*>{ Then }));
	EXPECT_TRUE(InString->LinkedTo.IsEmpty());
	EXPECT_EQ(Pin(New, TEXT("execute"))->LinkedTo, (TArray<UEdGraphPin*>{ Pin(NewPeer, TEXT("then")) }));

	FOrvaneAIModule::SanitizeImportedNodes(TSet<UEdGraphNode*>());
	EXPECT_EQ(Then->LinkedTo.Num(), 1) << "an empty set changes nothing";
}

TEST_F(FT3DPreparationTest, PinLinesOutsideANamedBlockAreNotWiredAndOthersAreReadAsTheImporterReadsThem)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UEdGraphNode* New = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	TSet<UEdGraphNode*> Imported;
	Imported.Add(New);
	// A link's target as the text writes it: node name, blank, pin id.
	const FString Target = Existing->GetName() + TEXT(" ") + Pin(Existing, TEXT("execute"))->PinId.ToString();
	const FString Then = Pin(New, TEXT("then"))->PinId.ToString();
	// The block is closed before the pin line comes. Both ids belong to real pins, so the missing
	// enclosing block is the only reason not to wire them.
	const FString Outside =
		TEXT("Begin Object Name=\"") + New->GetName() + TEXT("\"\nEnd Object\n")
		TEXT("CustomProperties Pin (PinId=") + Then + TEXT(",LinkedTo=(") + Target + TEXT(",))\n");
	FOrvaneAIModule::WireExistingNodeConnections(Graph, Imported, Outside);
	EXPECT_TRUE(Pin(New, TEXT("then"))->LinkedTo.IsEmpty());
	EXPECT_TRUE(Pin(Existing, TEXT("execute"))->LinkedTo.IsEmpty());

	// Members in another order, blanks around "=" and between a link's two words: the importer reads them all.
	const FString Inside =
		TEXT("Begin Object Name=\"") + New->GetName() + TEXT("\"\n")
		TEXT("CustomProperties Pin (LinkedTo = (") + Existing->GetName() + TEXT("  ") + Pin(Existing, TEXT("execute"))->PinId.ToString() + TEXT(",), PinId = ") + Then + TEXT(")\n")
		TEXT("End Object\n");
	// Runs after the refused text, on the same two pins: that they are linked now shows that the
	// names and ids were good and that the position of the line decided the first case.
	FOrvaneAIModule::WireExistingNodeConnections(Graph, Imported, Inside);
	EXPECT_TRUE(Pin(New, TEXT("then"))->LinkedTo.Contains(Pin(Existing, TEXT("execute"))));
}
