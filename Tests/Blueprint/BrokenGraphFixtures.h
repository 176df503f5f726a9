// Small graphs that the engine's Blueprint compiler refuses or warns about, each written into the event graph of a
// fresh Actor Blueprint. The same table drives the stand-in's compile tests (in process) and the compile tool
// through the real host (Tests/EndToEnd), so both prove the same rows. Plain text only: the end-to-end tests do
// not link the engine.
//
// A row: its name; the members the Blueprint gets first ("variable:<Name>:<type>" or "function:<Name>", ';'
// between them); the node text; the severity the compile must report ("error" or "warning"); the status the
// compile tool answers ("error" or "compiled"); and a piece of the stand-in's message (in-process tests only).
#pragma once

namespace BrokenGraphs
{
	// One row is six string literals set by position, so a value left out or swapped moves every
	// later one into the wrong member without a compile error. The compile tests hand the members
	// straight to string conversions and to std::string, so write an empty literal for "nothing"
	// and never a null pointer.
	struct FRow
	{
		// Shown as the trace of each failed check in the compile test, so it should be unique in
		// the table. The Blueprint itself is named by the row's index instead.
		const char* Name;
		// Must be in place before the node text is imported, because some rows fail only when an
		// event's name meets a member that already exists. The compile tests do not read the type
		// part and make each variable a float, so another type written here would have no effect
		// there.
		const char* Members;
		// Links are written as the node's object name followed by the pin id, and both ends have
		// to list each other. A link written on one side only is a fault of its own and would add
		// a second error to the row.
		const char* Text;
		// Compared exactly, in lower case. Any value other than the two named above takes the
		// test's last branch, which demands an up-to-date status and no errors or warnings at all,
		// so a misspelt severity turns the row into a clean one.
		const char* Severity;
		// Follows from the severity: a row that only warns still answers "compiled", since the
		// Blueprint stays usable. The in-process table test does not read it and checks the
		// Blueprint's own status instead.
		const char* Status;
		// Matched as a plain, case-sensitive substring, and only among the messages of the row's
		// severity. Keep it long enough to single out the intended message, as an unrelated error
		// containing the same words would also satisfy the check.
		const char* MessagePart;
	};

	// Node texts of the rows, built from a few pieces.
#define BROKEN_GRAPH_EVENT(Name, Pin, ThenLinks) \
	"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"" Name "\"\n" \
	"   CustomFunctionName=\"" Name "\"\n" \
	"   CustomProperties Pin (PinId=" Pin ",PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\"" ThenLinks ")\n" \
	"End Object\n"
// The node name and pin id are arguments so that one graph can hold two of these nodes without
// their objects or pins colliding, while the overridden event stays the same; that is what
// second_begin_play needs. Arguments must be string literals, because the text is built by joining
// adjacent literals.
#define BROKEN_GRAPH_BEGIN_PLAY(Node, Pin) \
	"Begin Object Class=/Script/BlueprintGraph.K2Node_Event Name=\"" Node "\"\n" \
	"   EventReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.Actor'\",MemberName=\"ReceiveBeginPlay\")\n" \
	"   bOverrideFunction=True\n" \
	"   CustomProperties Pin (PinId=" Pin ",PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n" \
	"End Object\n"
// The node name, the first two pin ids and the link back to Go0 are fixed, so this piece goes into
// a graph once and needs BROKEN_GRAPH_GO_TO_SAY beside it. ExtraPins takes whole CustomProperties
// lines, each with its own line break, since the macro adds none between them and "End Object".
#define BROKEN_GRAPH_PRINT(ExtraPins) \
	"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Say\"\n" \
	"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n" \
	"   CustomProperties Pin (PinId=5A000000000000000000000000000001,PinName=\"execute\",PinType.PinCategory=\"exec\",LinkedTo=(Go0 60000000000000000000000000000001,))\n" \
	"   CustomProperties Pin (PinId=5A000000000000000000000000000002,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n" \
	ExtraPins \
	"End Object\n"
// The other half of the exec link written in BROKEN_GRAPH_PRINT: Go0 pin 6000...01 names Say pin
// 5A00...01, and that pin names this one. The wire makes the print call reachable, so a bad pin on
// it is not hidden by the node being pruned. Links use the object name Go0, not the event's name
// Go.
#define BROKEN_GRAPH_GO_TO_SAY \
	"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"Go0\"\n" \
	"   CustomFunctionName=\"Go\"\n" \
	"   CustomProperties Pin (PinId=60000000000000000000000000000001,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(Say 5A000000000000000000000000000001,))\n" \
	"End Object\n"
// The first argument becomes the pin's name and the second its PinCategory. The second may close
// its own quote to add a field: real",PinType.PinSubCategory="float yields a category of real and
// a subcategory of float. Default is pasted as it stands, so it has to begin with a comma. The pin
// id is fixed, so use it once per graph. The value 1e39 is a well-formed number but lies above the
// largest float, about 3.4e38.
#define BROKEN_GRAPH_SAY_PIN(Category, SubCategory, Default) \
	"   CustomProperties Pin (PinId=5A000000000000000000000000000003,PinName=\"" Category "\",PinType.PinCategory=\"" SubCategory "\"" Default ")\n"

	// Each row gets its own Blueprint, so node names and pin ids may repeat between rows but not
	// within one. In pure_cycle, First.A reads Second's result and Second.A reads First's, while
	// First also feeds Duration of the reachable Say, so the compiler has to walk into the loop.
	// In read_of_a_pruned_node, Check is reached from Go and reads Turn's result, but nothing is
	// linked to Turn's execute pin. Being inline, the array is one object however many sources
	// include the header.
	inline const FRow Rows[] = {
		// A graph the compiler takes: the rows below differ from it by one fault each.
		{ "clean", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT("   CustomProperties Pin (PinId=5A000000000000000000000000000003,PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Hi\")\n"),
			"", "compiled", "" },

		// Errors.
		{ "pure_cycle", "",
			BROKEN_GRAPH_GO_TO_SAY
			BROKEN_GRAPH_PRINT("   CustomProperties Pin (PinId=5A000000000000000000000000000004,PinName=\"Duration\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"float\",LinkedTo=(First 7A000000000000000000000000000003,))\n")
			"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"First\"\n"
			"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetMathLibrary'\",MemberName=\"Multiply_DoubleDouble\")\n"
			"   CustomProperties Pin (PinId=7A000000000000000000000000000001,PinName=\"A\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",LinkedTo=(Second 7B000000000000000000000000000003,))\n"
			"   CustomProperties Pin (PinId=7A000000000000000000000000000002,PinName=\"B\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",DefaultValue=\"2.0\")\n"
			"   CustomProperties Pin (PinId=7A000000000000000000000000000003,PinName=\"ReturnValue\",Direction=\"EGPD_Output\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",LinkedTo=(Say 5A000000000000000000000000000004,Second 7B000000000000000000000000000001,))\n"
			"End Object\n"
			"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Second\"\n"
			"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetMathLibrary'\",MemberName=\"Multiply_DoubleDouble\")\n"
			"   CustomProperties Pin (PinId=7B000000000000000000000000000001,PinName=\"A\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",LinkedTo=(First 7A000000000000000000000000000003,))\n"
			"   CustomProperties Pin (PinId=7B000000000000000000000000000002,PinName=\"B\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",DefaultValue=\"2.0\")\n"
			"   CustomProperties Pin (PinId=7B000000000000000000000000000003,PinName=\"ReturnValue\",Direction=\"EGPD_Output\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"double\",LinkedTo=(First 7A000000000000000000000000000001,))\n"
			"End Object\n",
			"error", "error", "cycle of pure nodes" },
		{ "second_begin_play", "", BROKEN_GRAPH_BEGIN_PLAY("Begin1", "B1000000000000000000000000000001") BROKEN_GRAPH_BEGIN_PLAY("Begin2", "B2000000000000000000000000000001"),
			"error", "error", "implements the event ReceiveBeginPlay again" },
		{ "custom_events_of_one_name", "", BROKEN_GRAPH_EVENT("Jump", "C1000000000000000000000000000001", "") "Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"JumpAgain\"\n"
			"   CustomFunctionName=\"jump\"\n"
			"   CustomProperties Pin (PinId=C2000000000000000000000000000001,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"End Object\n",
			"error", "error", "is already used by" },
		{ "custom_event_named_like_a_function", "function:Open", BROKEN_GRAPH_EVENT("Open", "C3000000000000000000000000000001", ""), "error", "error", "already used by the function Open" },
		{ "custom_event_named_like_a_variable", "variable:Speed:float", BROKEN_GRAPH_EVENT("Speed", "C4000000000000000000000000000001", ""), "error", "error", "already used by the variable Speed" },
		{ "event_the_parent_does_not_have",  "",
			"Begin Object Class=/Script/BlueprintGraph.K2Node_Event Name=\"Ghost\"\n"
			"   EventReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.Actor'\",MemberName=\"ReceiveNoSuchEvent\")\n"
			"   bOverrideFunction=True\n"
			"   CustomProperties Pin (PinId=D1000000000000000000000000000001,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"End Object\n",
			"error", "error", "overrides ReceiveNoSuchEvent" },
		{ "float_default_abc", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("Duration", "real\",PinType.PinSubCategory=\"float", ",DefaultValue=\"abc\"")),
			"error", "error", "The default value 'abc'" },
		{ "bool_default_maybe", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("bPrintToLog", "bool", ",DefaultValue=\"maybe\"")),
			"error", "error", "The default value 'maybe'" },
		{ "float_default_nan", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("Duration", "real\",PinType.PinSubCategory=\"float", ",DefaultValue=\"nan\"")),
			"error", "error", "The default value 'nan'" },
		{ "float_default_1e39", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("Duration", "real\",PinType.PinSubCategory=\"float", ",DefaultValue=\"1e39\"")),
			"error", "error", "The default value '1e39'" },
		{ "call_pin_of_another_type", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("InString", "int", ",DefaultValue=\"3\"")),
			"error", "error", "but the parameter of PrintString is" },
		{ "call_pin_of_an_unknown_type", "", BROKEN_GRAPH_GO_TO_SAY BROKEN_GRAPH_PRINT(BROKEN_GRAPH_SAY_PIN("InString", "banana", ",DefaultValue=\"3\"")),
			"error", "error", "unknown pin type 'banana'" },

		// Warnings: the Blueprint compiles.
		{ "cast_that_never_succeeds", "",
			"Begin Object Class=/Script/BlueprintGraph.K2Node_Self Name=\"Me\"\n"
			"   CustomProperties Pin (PinId=E1000000000000000000000000000001,PinName=\"self\",Direction=\"EGPD_Output\",PinType.PinCategory=\"object\",PinType.PinSubCategory=\"self\",LinkedTo=(AsMesh E2000000000000000000000000000003,))\n"
			"End Object\n"
			"Begin Object Class=/Script/BlueprintGraph.K2Node_DynamicCast Name=\"AsMesh\"\n"
			"   TargetType=\"/Script/CoreUObject.Class'/Script/Engine.StaticMeshComponent'\"\n"
			"   CustomProperties Pin (PinId=E2000000000000000000000000000001,PinName=\"execute\",PinType.PinCategory=\"exec\")\n"
			"   CustomProperties Pin (PinId=E2000000000000000000000000000002,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"   CustomProperties Pin (PinId=E2000000000000000000000000000003,PinName=\"Object\",PinType.PinCategory=\"object\",PinType.PinSubCategoryObject=\"/Script/CoreUObject.Class'/Script/CoreUObject.Object'\",LinkedTo=(Me E1000000000000000000000000000001,))\n"
			"End Object\n",
			"warning", "compiled", "will always fail: " },
		{ "read_of_a_pruned_node", "",
			BROKEN_GRAPH_EVENT("Go", "F1000000000000000000000000000001", ",LinkedTo=(Check F2000000000000000000000000000001,)")
			"Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Check\"\n"
			"   CustomProperties Pin (PinId=F2000000000000000000000000000001,PinName=\"execute\",PinType.PinCategory=\"exec\",LinkedTo=(Go F1000000000000000000000000000001,))\n"
			"   CustomProperties Pin (PinId=F2000000000000000000000000000002,PinName=\"Condition\",PinType.PinCategory=\"bool\",LinkedTo=(Turn F3000000000000000000000000000004,))\n"
			"   CustomProperties Pin (PinId=F2000000000000000000000000000003,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"   CustomProperties Pin (PinId=F2000000000000000000000000000004,PinName=\"else\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"End Object\n"
			"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Turn\"\n"
			"   FunctionReference=(MemberName=\"K2_SetActorRotation\",bSelfContext=True)\n"
			"   CustomProperties Pin (PinId=F3000000000000000000000000000001,PinName=\"execute\",PinType.PinCategory=\"exec\")\n"
			"   CustomProperties Pin (PinId=F3000000000000000000000000000002,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"   CustomProperties Pin (PinId=F3000000000000000000000000000003,PinName=\"bTeleportPhysics\",PinType.PinCategory=\"bool\",DefaultValue=\"false\")\n"
			"   CustomProperties Pin (PinId=F3000000000000000000000000000004,PinName=\"ReturnValue\",Direction=\"EGPD_Output\",PinType.PinCategory=\"bool\",LinkedTo=(Check F2000000000000000000000000000002,))\n"
			"End Object\n",
			"warning", "compiled", "was pruned: no exec wire reaches it" },
	};

#undef BROKEN_GRAPH_EVENT
#undef BROKEN_GRAPH_BEGIN_PLAY
#undef BROKEN_GRAPH_PRINT
#undef BROKEN_GRAPH_GO_TO_SAY
#undef BROKEN_GRAPH_SAY_PIN
}
