// Graph editing through the tools: nodes placed by menu name and wired to the placed BeginPlay event, a
// structure change, then a restart.
#include "EndToEndSupport.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <tuple>

using namespace EndToEnd;

namespace
{
	const char* const Beacon = "/Game/Blueprints/BP_Beacon";

	// Rest is pasted straight after the blueprint field, so it starts with a comma or is empty:
	// BlueprintBody("") gives {"blueprint":"/Game/Blueprints/BP_Beacon"}.
	std::string BlueprintBody(const std::string& Rest) { return std::string(R"({"blueprint":")") + Beacon + "\"" + Rest + "}"; }
}

// Builds BeginPlay, Print String, Delay and Branch as one chain and makes its links in two ways:
// the first two through connect_from of insert_node, the last through a connect operation of
// edit_graph. Each step needs the node name out of an earlier answer, so a failed insert ends the
// test.
TEST_F(FEndToEndTest, AChainWiredToThePlacedBeginPlayRunsAndSurvivesARestart)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Beacon","path":"/Game/Blueprints","parent_class":"Actor"})").Ok());
	const FAnswer Print = Host.Call("insert_node", BlueprintBody(R"(,"node":"Print String","connect_from":{"node":"K2Node_Event_0","pin":"then"})"));
	ASSERT_TRUE(Print.Ok()) << Print.Body;
	const std::string PrintNode = Print.Str("node_name");
	const FAnswer Delay = Host.Call("insert_node", BlueprintBody(R"(,"node":"Delay","connect_from":{"node":")" + PrintNode + R"(","pin":"then"})"));
	ASSERT_TRUE(Delay.Ok()) << Delay.Body;
	// Inserted without connect_from, which leaves the link from Delay to Branch for the edit_graph
	// call below.
	const FAnswer Branch = Host.Call("insert_node", BlueprintBody(R"(,"node":"Branch")"));
	ASSERT_TRUE(Branch.Ok()) << Branch.Body;

	const FAnswer Edit = Host.Call("edit_graph", BlueprintBody(R"(,"operations":[)"
		R"({"action":"connect","source_node":")" + Delay.Str("node_name") + R"(","source_pin":"then","target_node":")" + Branch.Str("node_name") + R"(","target_pin":"execute"}])"));
	ASSERT_TRUE(Edit.Ok()) << Edit.Body;
	// Ok() judges the call as a whole; the operations that failed are counted in a field of their
	// own, so that is checked too.
	EXPECT_EQ(Edit.Num("operations_failed"), 0) << Edit.Body;

	// The placed BeginPlay became a real event when the chain was wired to it: nothing is reported unreachable.
	const FAnswer Compile = Host.Call("compile", BlueprintBody(""));
	ASSERT_TRUE(Compile.Ok()) << Compile.Body;
	EXPECT_EQ(Compile.Body.find("UNREACHABLE"), std::string::npos) << Compile.Body;
	EXPECT_EQ(Edit.Body.find("UNREACHABLE"), std::string::npos) << Edit.Body;
	const FAnswer Described = Host.Call("describe_graph", BlueprintBody(""));
	// The deeper indent of Print String puts it under the event in the description, which shows
	// the link from BeginPlay and not just that both nodes exist.
	EXPECT_NE(Described.Str("description").find("Event BeginPlay\n  Print String"), std::string::npos) << Described.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", BlueprintBody("") },
		{ "export_t3d", BlueprintBody("") },
		{ "compile", BlueprintBody("") },
	}));
	EXPECT_EQ(Host.Call("compile", BlueprintBody("")).Body.find("UNREACHABLE"), std::string::npos) << "still enabled after loading";
}

TEST_F(FEndToEndTest, BlueprintTextWrittenLaidOutAndCopiedSurvivesARestart)
{
	// Both ends state the link: the then pin of Check names Say and LINK_SayIn, and the execute
	// pin of Say names Check and LINK_CheckThen. Renaming a node or a pin id here means changing
	// it at the other end as well.
	const std::string Chain =
		"Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Check\"\n"
		"   CustomProperties Pin (PinId=LINK_CheckIn,PinName=\"execute\",PinType.PinCategory=\"exec\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckCondition,PinName=\"Condition\",PinType.PinCategory=\"bool\",DefaultValue=\"true\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckThen,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(Say LINK_SayIn,))\n"
		"   CustomProperties Pin (PinId=LINK_CheckElse,PinName=\"else\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
		"End Object\n"
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Say\"\n"
		"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
		"   CustomProperties Pin (PinId=LINK_SayIn,PinName=\"execute\",PinType.PinCategory=\"exec\",LinkedTo=(Check LINK_CheckThen,))\n"
		"   CustomProperties Pin (PinId=LINK_SayThen,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
		"   CustomProperties Pin (PinId=LINK_SayText,PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Checked\")\n"
		"End Object\n";
	for (const char* Name : { "BP_TextFirst", "BP_TextCopy" })
	{
		ASSERT_TRUE(Host.Call("create_asset", std::string(R"({"asset_type":"Blueprint","path":"/Game/Text","parent_class":"Actor","name":")") + Name + "\"}").Ok());
	}
	const FAnswer Written = Host.Call("inject_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst","t3d":)" + Quote(Chain) + "}");
	ASSERT_TRUE(Written.Ok()) << Written.Body;
	EXPECT_EQ(Written.Num("nodes_imported"), 2) << Written.Body;
	const FAnswer Laid = Host.Call("layout_graph", R"({"blueprint":"/Game/Text/BP_TextFirst"})");
	EXPECT_TRUE(Laid.Ok()) << Laid.Body;

	const FAnswer Exported = Host.Call("export_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst","nodes":["Check","Say"]})");
	ASSERT_TRUE(Exported.Ok()) << Exported.Body;
	// The exported text is decoded out of one JSON answer by Str and encoded into the next body by
	// Quote, so its quotes and line breaks arrive as they were exported.
	const FAnswer Copied = Host.Call("inject_t3d", R"({"blueprint":"/Game/Text/BP_TextCopy","t3d":)" + Quote(Exported.Str("t3d")) + "}");
	// Either outcome passes: the copy brings in both nodes, or the text is refused with exactly
	// INVALID_T3D. Another error code, or a copy with a different number of nodes, fails.
	if (Copied.Ok()) { EXPECT_EQ(Copied.Num("nodes_imported"), 2) << Copied.Body; }
	else { EXPECT_EQ(Copied.ErrorCode(), "INVALID_T3D") << "a read-back the text check refuses until the pin fields are stripped\n" << Copied.Body; }

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
		{ "export_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Text/BP_TextCopy"})" },
		{ "compile", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
	}));
}

namespace
{
	struct FBox
	{
		// Right and Bottom are the position plus the size, and Y grows downwards, so Top is the
		// smaller of the two heights.
		long long Left = 0, Top = 0, Right = 0, Bottom = 0;
	};

	// Reads a whole number from a "Name=" entry that directly follows a line break, which keeps a
	// longer name ending in Name from matching. Callers must therefore turn indents into line
	// breaks first. An absent entry gives Default; an entry whose value is not a number makes
	// std::stoll throw.
	long long Field(const std::string& Block, const char* Name, long long Default)
	{
		const size_t At = Block.find(std::string("\n") + Name + "=");
		return At == std::string::npos ? Default : std::stoll(Block.substr(Block.find('=', At) + 1));
	}

	/** The comment boxes of an exported graph text, as the editor draws them (at least 100 by 40). */
	std::vector<FBox> CommentBoxes(std::string Text)
	{
		std::vector<FBox> Boxes;
		// Each search resumes one character after the last match, so every comment class in the
		// text is visited once and the loop ends when find returns npos.
		for (size_t At = Text.find("Class=/Script/UnrealEd.EdGraphNode_Comment"); At != std::string::npos; At = Text.find("Class=/Script/UnrealEd.EdGraphNode_Comment", At + 1))
		{
			std::string Block = Text.substr(At, Text.find("End Object", At) - At);
			// Properties are indented in the text, and Field wants a line break right before the
			// name: "   NodePosX=260" becomes three line breaks and NodePosX=260, which it finds.
			for (char& C : Block) { if (C == ' ') { C = '\n'; } }
			const long long X = Field(Block, "NodePosX", 0);
			const long long Y = Field(Block, "NodePosY", 0);
			// A missing width counts as 400 and a missing height as 100, and smaller sizes are
			// raised to the minimum. A comment at (260, -60) of 640 by 240 becomes Left 260, Top
			// -60, Right 900, Bottom 180.
			Boxes.push_back({ X, Y, X + std::max(100LL, Field(Block, "NodeWidth", 400)), Y + std::max(40LL, Field(Block, "NodeHeight", 100)) });
		}
		return Boxes;
	}

	/** A Print String call as editor text, with its exec pins' link fields (In, Then: ",LinkedTo=(...)" or empty). */
	std::string PrintStringText(const std::string& Name, long long X, long long Y, const std::string& In, const std::string& Then)
	{
		// The pin ids are formed from the node's name, LINK_<Name>In and LINK_<Name>Then, so a
		// caller can write a link to a node without having its text. For T1 they are LINK_T1In and
		// LINK_T1Then.
		return "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"" + Name + "\"\n"
			"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
			"   NodePosX=" + std::to_string(X) + "\n   NodePosY=" + std::to_string(Y) + "\n"
			"   CustomProperties Pin (PinId=LINK_" + Name + "In,PinName=\"execute\",PinType.PinCategory=\"exec\"" + In + ")\n"
			"   CustomProperties Pin (PinId=LINK_" + Name + "Then,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\"" + Then + ")\n"
			"End Object\n";
	}

	// Tells whether two boxes cross without one holding the other. The comparisons for overlap are
	// strict, so boxes that merely share an edge do not cut; those for holding are not, so two
	// equal boxes hold each other and do not cut either.
	bool Cut(const FBox& A, const FBox& B)
	{
		const bool bOverlap = A.Right > B.Left && A.Left < B.Right && A.Bottom > B.Top && A.Top < B.Bottom;
		auto Holds = [](const FBox& Outer, const FBox& Inner) {
			return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
		};
		return bOverlap && !Holds(A, B) && !Holds(B, A);
	}
}

TEST_F(FEndToEndTest, FormatGraphKeepsUserCommentsAroundABranchsRowsApartAndASecondRunChangesNothing)
{
	// A branch whose true row and false row each sit in a comment of the user's, apart before the format.
	const auto Print = PrintStringText;
	auto Comment = [](int X, int Y) {
		return "Begin Object Class=/Script/UnrealEd.EdGraphNode_Comment\n   NodePosX=" + std::to_string(X) + "\n   NodePosY=" + std::to_string(Y)
			+ "\n   NodeWidth=640\n   NodeHeight=240\n   NodeComment=\"Row\"\nEnd Object\n";
	};
	// The true row sits at Y 0 inside the comment from -60 to 180, the false row at Y 400 inside
	// the one from 340 to 580. The comments share their X range, so only the gap of 160 between
	// them keeps them apart at the start.
	const std::string Text =
		"Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Check\"\n   NodePosX=0\n   NodePosY=0\n"
		"   CustomProperties Pin (PinId=LINK_CheckIn,PinName=\"execute\",PinType.PinCategory=\"exec\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckCondition,PinName=\"Condition\",PinType.PinCategory=\"bool\",DefaultValue=\"true\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckThen,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(T1 LINK_T1In,))\n"
		"   CustomProperties Pin (PinId=LINK_CheckElse,PinName=\"else\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(F1 LINK_F1In,))\n"
		"End Object\n"
		+ Print("T1", 300, 0, ",LinkedTo=(Check LINK_CheckThen,)", ",LinkedTo=(T2 LINK_T2In,)") + Print("T2", 600, 0, ",LinkedTo=(T1 LINK_T1Then,)", "")
		+ Print("F1", 300, 400, ",LinkedTo=(Check LINK_CheckElse,)", ",LinkedTo=(F2 LINK_F2In,)") + Print("F2", 600, 400, ",LinkedTo=(F1 LINK_F1Then,)", "")
		+ Comment(260, -60) + Comment(260, 340);
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/Layout","parent_class":"Actor","name":"BP_Rows"})").Ok());
	const std::string Body = R"({"blueprint":"/Game/Layout/BP_Rows"})";
	const FAnswer Written = Host.Call("inject_t3d", R"({"blueprint":"/Game/Layout/BP_Rows","t3d":)" + Quote(Text) + "}");
	ASSERT_TRUE(Written.Ok()) << Written.Body;
	// Checked before the format, so that a comment lost by the import is not mistaken for one lost
	// by the layout.
	ASSERT_EQ(CommentBoxes(Host.Call("export_t3d", Body).Str("t3d")).size(), 2u);

	const FAnswer First = Host.Call("layout_graph", Body);
	ASSERT_TRUE(First.Ok()) << First.Body;
	const FAnswer Formatted = Host.Call("export_t3d", Body);
	const std::vector<FBox> Boxes = CommentBoxes(Formatted.Str("t3d"));
	ASSERT_EQ(Boxes.size(), 2u);
	EXPECT_FALSE(Cut(Boxes[0], Boxes[1])) << Formatted.Body;

	const FAnswer Second = Host.Call("layout_graph", Body);
	ASSERT_TRUE(Second.Ok()) << Second.Body;
	// The first run must already reach the final layout. The count covers the nodes the tool says
	// it moved; comparing the exports below also catches a changed comment size.
	EXPECT_EQ(Second.Num("nodes_moved"), 0) << Second.Body;
	EXPECT_TRUE(SameAnswer(Formatted, Host.Call("export_t3d", Body))) << "comment sizes included";
	EXPECT_TRUE(ReadsSurviveRestart(Host, { { "export_t3d", Body }, { "describe_graph", Body } }));
}

namespace
{
	/** The top-left corner of the named nodes in an exported graph text. */
	std::pair<long long, long long> CornerOf(const std::string& Text, const std::vector<std::string>& Names)
	{
		// Starts at the largest value so that the first node found sets the corner. If none of the
		// names is in the text, the result stays at LLONG_MAX for both, which no expected corner
		// equals.
		long long X = LLONG_MAX;
		long long Y = LLONG_MAX;
		for (const std::string& Name : Names)
		{
			const size_t At = Text.find("Name=\"" + Name + "\"");
			if (At == std::string::npos) { continue; }
			std::string Block = Text.substr(At, Text.find("End Object", At) - At);
			for (char& C : Block) { if (C == ' ') { C = '\n'; } }
			// A position that is not written counts as 0, which matches a node whose export leaves
			// out a zero coordinate.
			X = std::min(X, Field(Block, "NodePosX", 0));
			Y = std::min(Y, Field(Block, "NodePosY", 0));
		}
		return { X, Y };
	}

	/**
	 * Puts named nodes of a saved package where a user's mouse would leave them: the tools place new nodes themselves,
	 * so the positions are written into the file while the host is stopped. Each node's own position lines are
	 * replaced (a position of 0 has none).
	 */
	bool MoveNodesInPackage(const std::string& File, const std::vector<std::tuple<std::string, long long, long long>>& Places)
	{
		// Works on a copy of the whole file in memory and writes it once all nodes are placed, so
		// a name that is not found returns false with the file untouched. The host must be stopped
		// meanwhile and reads the new positions when it starts.
		std::ifstream In(File, std::ios::binary);
		if (!In) { return false; }
		std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
		for (const auto& [Name, X, Y] : Places)
		{
			const size_t Begin = Text.find("Name=\"" + Name + "\"");
			if (Begin == std::string::npos) { return false; }
			const size_t LineEnd = Text.find('\n', Begin);
			const size_t End = Text.find("End Object", LineEnd);
			// The node's own lines up to its first nested object or its end.
			const size_t Nested = Text.find("Begin Object", LineEnd);
			// npos is the largest size_t, so a node without a nested object ends at its own "End
			// Object", and one with a nested object ends where that begins. This keeps position
			// lines of nested objects from being removed.
			const size_t Last = std::min(End, Nested);
			std::string Lines = Text.substr(LineEnd + 1, Last - LineEnd - 1);
			std::string Kept;
			for (size_t At = 0; At < Lines.size();)
			{
				const size_t Next = Lines.find('\n', At);
				const std::string Line = Lines.substr(At, Next == std::string::npos ? std::string::npos : Next - At + 1);
				if (Line.find("NodePosX=") == std::string::npos && Line.find("NodePosY=") == std::string::npos) { Kept += Line; }
				// The last piece may have no line break, such as the indent in front of a nested
				// object; it has been kept above, and the loop must end here because there is no
				// next line.
				if (Next == std::string::npos) { break; }
				At = Next + 1;
			}
			// The new lines take the indent of the first line that was kept, so they line up with
			// the node's other properties.
			const std::string Indent = Kept.substr(0, Kept.find_first_not_of(' '));
			Kept = Indent + "NodePosX=" + std::to_string(X) + "\n" + Indent + "NodePosY=" + std::to_string(Y) + "\n" + Kept;
			// The text may change length here, which is why the next node is searched for from the
			// start and no offset is carried over.
			Text.replace(LineEnd + 1, Last - LineEnd - 1, Kept);
		}
		std::ofstream Out(File, std::ios::binary | std::ios::trunc);
		Out << Text;
		return bool(Out);
	}
}

// A tidy chain beside a chain one of whose nodes the user dragged far away (to the far end of the int32 range on one
// row): Format Graph leaves the tidy chain at its corner, and a second run moves nothing, also after a restart.
TEST_F(FEndToEndTest, FormatGraphLeavesATidyPartAtItsCornerBesideAScatteredOne)
{
	const auto Print = PrintStringText;
	// Makes three linked Print String nodes named from the prefix: "A" gives AE, AA and AB, and
	// "Z" gives ZE, ZA and ZB. All of them start at (0, 0), so the first layout has to spread
	// them.
	auto Chain = [&Print](const std::string& Prefix) {
		const std::string A = Prefix + "E", B = Prefix + "A", C = Prefix + "B";
		return Print(A, 0, 0, "", ",LinkedTo=(" + B + " LINK_" + B + "In,)") + Print(B, 0, 0, ",LinkedTo=(" + A + " LINK_" + A + "Then,)", ",LinkedTo=(" + C + " LINK_" + C + "In,)")
			+ Print(C, 0, 0, ",LinkedTo=(" + B + " LINK_" + B + "Then,)", "");
	};
	struct FDrag
	{
		const char* Name;
		// The dragged pair is used as it stands, as an absolute position for the chain's third
		// node.
		long long ChainX, ChainY, DraggedX, DraggedY; // the scattered chain's first two nodes, relative to the tidy one
	};
	const FDrag Drags[] = {
		{ "BP_Dragged60k", -1800, -1200, 4000, 60000 },
		{ "BP_DraggedRight", -1800, -1200, 10000, 0 },
		{ "BP_DraggedToTheEnd", -1800, -1200, 2147483647LL, 2147483647LL },
		{ "BP_DraggedToTheStart", 1800, 1200, -2147483648LL, -2147483648LL },
	};
	// The tidy chain as a format leaves it, clear of the Blueprint's own event nodes.
	const long long TidyX = 0, TidyY = 2000;
	// Each row has its own Blueprint and goes through inject, layout, stop, file edit, start and
	// two more layouts. The first layout provides a tidy arrangement; the second run is the one
	// under test, and the third must find nothing to move.
	for (const FDrag& Drag : Drags)
	{
		const std::string Body = std::string(R"({"blueprint":"/Game/Layout/)") + Drag.Name + "\"}";
		ASSERT_TRUE(Host.Call("create_asset", std::string(R"({"asset_type":"Blueprint","path":"/Game/Layout","parent_class":"Actor","name":")") + Drag.Name + "\"}").Ok());
		const FAnswer Written = Host.Call("inject_t3d", std::string(R"({"blueprint":"/Game/Layout/)") + Drag.Name + R"(","t3d":)" + Quote(Chain("A") + Chain("Z")) + "}");
		ASSERT_TRUE(Written.Ok()) << Written.Body;
		ASSERT_TRUE(Host.Call("layout_graph", Body).Ok());
		// Where a first format put the tidy chain's nodes, moved as a whole to the tidy corner.
		const std::string Laid = Host.Call("export_t3d", Body).Str("t3d");
		const auto [LaidX, LaidY] = CornerOf(Laid, { "AE", "AA", "AB" });
		std::vector<std::tuple<std::string, long long, long long>> Places;
		for (const char* Name : { "AE", "AA", "AB" })
		{
			const auto [X, Y] = CornerOf(Laid, { Name });
			// Shifts the three nodes by the same amount, so their spacing stays as the layout made
			// it. If their corner was (400, 300), a node at (848, 300) moves to (448, 2000).
			Places.emplace_back(Name, X - LaidX + TidyX, Y - LaidY + TidyY);
		}
		// In the first row ZE lands at (-1800, 800) and ZA at (-1352, 800), a pair above and to
		// the left of the tidy chain, while ZB goes to (4000, 60000).
		Places.emplace_back("ZE", TidyX + Drag.ChainX, TidyY + Drag.ChainY);
		Places.emplace_back("ZA", TidyX + Drag.ChainX + 448, TidyY + Drag.ChainY);
		Places.emplace_back("ZB", Drag.DraggedX, Drag.DraggedY);
		ASSERT_TRUE(Host.Stop().has_value());
		ASSERT_TRUE(MoveNodesInPackage(Host.ProjectDir() + "/Content/Layout/" + Drag.Name + ".uasset", Places)) << Drag.Name;
		ASSERT_TRUE(Host.Start());
		// Confirms that the host loaded the edited positions. Without this, an edit that had no
		// effect would let the checks after the layout pass for the wrong reason.
		const auto [BeforeX, BeforeY] = CornerOf(Host.Call("export_t3d", Body).Str("t3d"), { "AE", "AA", "AB" });
		ASSERT_EQ(BeforeX, TidyX) << Drag.Name;
		ASSERT_EQ(BeforeY, TidyY) << Drag.Name;
		ASSERT_EQ(CornerOf(Host.Call("export_t3d", Body).Str("t3d"), { "ZB" }).second, std::clamp(Drag.DraggedY, -2147483648LL, 2147483647LL)) << Drag.Name;

		const FAnswer First = Host.Call("layout_graph", Body);
		ASSERT_TRUE(First.Ok()) << First.Body;
		const FAnswer Formatted = Host.Call("export_t3d", Body);
		const auto [X, Y] = CornerOf(Formatted.Str("t3d"), { "AE", "AA", "AB" });
		// The corner may shift by up to 8 units on either axis and still counts as kept.
		EXPECT_LE(std::llabs(X - TidyX), 8) << Drag.Name << "\n" << Formatted.Body;
		EXPECT_LE(std::llabs(Y - TidyY), 8) << Drag.Name << "\n" << Formatted.Body;

		const FAnswer Second = Host.Call("layout_graph", Body);
		ASSERT_TRUE(Second.Ok()) << Second.Body;
		EXPECT_EQ(Second.Num("nodes_moved"), 0) << Drag.Name << "\n" << Second.Body;
	}
	// All four Blueprints are read across one restart at the end, not one restart for each.
	std::vector<FRead> Reads;
	for (const FDrag& Drag : Drags) { Reads.push_back({ "export_t3d", std::string(R"({"blueprint":"/Game/Layout/)") + Drag.Name + "\"}" }); }
	EXPECT_TRUE(ReadsSurviveRestart(Host, Reads));
}

// For each row a target node is placed first and the getter is then placed with connect_to naming
// that target, so finding the getter, wiring it and compiling are checked together. BP_DeskLamp is
// made as a child of BP_Lamp to provide the inherited component.
TEST_F(FEndToEndTest, AComponentsGetterIsPlacedWiredAndCompiledWhetherTheComponentIsOwnInheritedOrNative)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_DeskLamp","path":"/Game/Blueprints","parent_class":"/Game/Blueprints/BP_Lamp.BP_Lamp_C"})").Ok());
	struct FRow { const char* Name; const char* Blueprint; const char* Getter; const char* Target; };
	const FRow Rows[] = {
		{ "a component of the Blueprint's own", "/Game/Blueprints/BP_Lamp", "Get Bulb", "Set Visibility" },
		{ "a component inherited from the parent Blueprint", "/Game/Blueprints/BP_DeskLamp", "Get Base", "Set Visibility" },
		{ "a native component of the parent class", "/Game/Blueprints/BP_Hero", "Get CapsuleComponent", "Set Visibility" },
		{ "a member variable", "/Game/Blueprints/BP_Lamp", "Get Brightness", "Print String" },
	};
	for (const FRow& Row : Rows)
	{
		const std::string Blueprint = std::string(R"({"blueprint":")") + Row.Blueprint + "\"";
		const FAnswer Target = Host.Call("insert_node", Blueprint + R"(,"node":")" + Row.Target + "\"}");
		ASSERT_TRUE(Target.Ok() && RefusalOf(Target).empty()) << Row.Name << "\n" << Target.Body;
		// The component getters feed the self pin, the object Set Visibility acts on. The variable
		// row has no such target, so its value goes into the text pin of Print String.
		const std::string Pin = std::string(Row.Target) == "Print String" ? "InString" : "self";
		const FAnswer Getter = Host.Call("insert_node", Blueprint + R"(,"node":")" + Row.Getter + R"(","connect_to":{"node":")" + Target.Str("node_name") + R"(","pin":")" + Pin + "\"}}");
		ASSERT_TRUE(Getter.Ok() && RefusalOf(Getter).empty()) << Row.Name << "\n" << Getter.Body;
		// The getter can be placed even though its wire was not made, so the answer is searched
		// for a connection reported as false.
		EXPECT_EQ(Getter.Body.find("\"connected\":false"), std::string::npos) << Row.Name << "\n" << Getter.Body;
		const FAnswer Compiled = Host.Call("compile", Blueprint + "}");
		EXPECT_TRUE(Compiled.Ok() && Compiled.Str("status") == "compiled") << Row.Name << "\n" << Compiled.Body;
	}
	// A getter for a name the Blueprint does not have must be refused, which shows that the rows
	// above pass because their components were really found.
	const FAnswer Unknown = Host.Call("insert_node", R"({"blueprint":"/Game/Blueprints/BP_Lamp","node":"Get Lampshade"})");
	EXPECT_EQ(RefusalOf(Unknown), "NODE_NOT_FOUND") << Unknown.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_DeskLamp"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Hero"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})" },
	}));
}
