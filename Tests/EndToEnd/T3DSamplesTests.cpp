// Real editor text through the Blueprint text routes: every Blueprint sample is written into a fresh Blueprint
// with /api/v1/inject_t3d, read back with /api/v1/export_t3d and the read-back written into a second fresh
// Blueprint. Material and other-graph samples are refused with nothing changed. Prints one table row a sample.
#include "EndToEndSupport.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

using namespace EndToEnd;
namespace fs = std::filesystem;

namespace
{
	// The macro must expand to a string literal, because it is joined to "/t3d" by literal
	// concatenation at compile time.
	const fs::path Fixtures = ORVANE_SHARED_FIXTURES "/t3d";
	/** Editor text of node kinds beyond the shared samples (input axis getters, name switch, delegate assignment). */
	const fs::path NodeTexts = ORVANE_SOURCE_DIR "/Tests/EndToEnd/NodeTexts";

	// Returns bare file names, so a caller has to hand the same Folder and Root to ReadSample to
	// open them.
	std::vector<std::string> SampleFiles(const char* Folder, const fs::path& Root = Fixtures)
	{
		std::vector<std::string> Files;
		// An empty Folder lists Root itself, which is how NodeTexts is read. A missing folder
		// throws here instead of giving an empty list that a loop would pass over in silence.
		for (const fs::directory_entry& Entry : fs::directory_iterator(Root / Folder))
		{
			if (Entry.path().extension() == ".t3d") { Files.push_back(Entry.path().filename().string()); }
		}
		// Directory order is unspecified. Sorting keeps the numbered Blueprint names and the table
		// rows the same from run to run.
		std::sort(Files.begin(), Files.end());
		return Files;
	}

	std::string ReadSample(const char* Folder, const std::string& File, const fs::path& Root = Fixtures)
	{
		// Binary mode keeps the line endings as the editor wrote them. A file that does not open
		// gives an empty text, not an error.
		std::ifstream In(Root / Folder / File, std::ios::binary);
		std::ostringstream Out;
		Out << In.rdbuf();
		std::string Text = Out.str();
		// A byte order mark before the first "Begin Object" would keep that block from starting a
		// line, and TopLevelNames would miss it.
		if (Text.rfind("\xEF\xBB\xBF", 0) == 0) { Text.erase(0, 3); }
		return Text;
	}

	/** Names of the top-level object blocks (the nodes of the text). */
	std::set<std::string> TopLevelNames(const std::string& Text)
	{
		// The block must start in the first column, so indented objects nested inside a node are
		// not counted. Group 2 is the name. Because the names go into a set, two blocks with the
		// same name count as one.
		static const std::regex Begin(R"re((^|\n)Begin Object Class=\S+ Name="([^"]+)")re");
		std::set<std::string> Names;
		for (std::sregex_iterator It(Text.begin(), Text.end(), Begin), End; It != End; ++It) { Names.insert((*It)[2]); }
		return Names;
	}

	/** The text without links to nodes that are not in it: the route refuses those by design. */
	std::string WithoutOutsideLinks(const std::string& Text)
	{
		const std::set<std::string> Names = TopLevelNames(Text);
		// The capture runs to the first closing parenthesis, so it holds the whole comma-separated
		// link list of one pin.
		static const std::regex LinkedTo(R"(LinkedTo=\(([^)]*)\))");
		std::string Result;
		std::sregex_iterator It(Text.begin(), Text.end(), LinkedTo), End;
		size_t Last = 0;
		for (; It != End; ++It)
		{
			// Copies what lies between the previous match and this one unchanged; only the link
			// lists are rebuilt.
			Result += Text.substr(Last, It->position() - Last);
			std::string Kept;
			std::istringstream Items((*It)[1]);
			for (std::string Item; std::getline(Items, Item, ',');)
			{
				// An item is a node name, a space and a pin id, and the name alone decides. If
				// only A is in the text, "LinkedTo=(A 11,B 22,)" becomes "LinkedTo=(A 11,)"; with
				// no item kept it becomes "LinkedTo=()".
				if (!Item.empty() && Names.count(Item.substr(0, Item.find(' ')))) { Kept += Item + ","; }
			}
			Result += "LinkedTo=(" + Kept + ")";
			Last = It->position() + It->length();
		}
		return Result + Text.substr(Last);
	}

	// Rest has to bring its own leading comma, and neither argument is escaped here: "/Game/T3D/X"
	// with ",\"a\":1" gives {"blueprint":"/Game/T3D/X","a":1}. Free text must go through Quote
	// first.
	std::string BlueprintBody(const std::string& Blueprint, const std::string& Rest = std::string())
	{
		return R"({"blueprint":")" + Blueprint + "\"" + Rest + "}";
	}

	/** Samples that hold no Blueprint node (a procedural graph's settings object cut from its node). */
	bool IsOtherGraphSample(const std::string& File) { return File.rfind("mirroredExportPathInnerRenaming-", 0) == 0; }

	/** Each imported node's class with its linked pins and their link counts, sorted: equal when the same nodes
	 *  came with the same wiring, whatever names the graph gave them. */
	std::vector<std::string> WiringOf(const FAnswer& Import)
	{
		std::vector<std::string> Nodes;
		const rapidjson::Value& Imported = Import.Data()["imported_nodes"];
		for (rapidjson::SizeType Index = 0; Imported.IsArray() && Index < Imported.Size(); ++Index)
		{
			// A node of class C whose pin "then" has one link and "Result" two becomes "C then:1
			// Result:2". Pins stay in the order of the answer, since only the finished entries are
			// sorted, and the far end of a link is not recorded.
			std::string Entry = Imported[Index]["class"].GetString();
			for (const rapidjson::Value& Pin : Imported[Index]["pins"].GetArray())
			{
				if (Pin.HasMember("linked_to")) { Entry += std::string(" ") + Pin["name"].GetString() + ":" + std::to_string(Pin["linked_to"].Size()); }
			}
			Nodes.push_back(Entry);
		}
		std::sort(Nodes.begin(), Nodes.end());
		return Nodes;
	}

	class FT3DSamplesTest : public FEndToEndTest
	{
	protected:
		// The check is an EXPECT because a fatal gtest assertion needs a void function. The path
		// is returned even when creation failed, so later calls then fail on it too.
		std::string NewBlueprint(const std::string& Name)
		{
			const FAnswer Created = Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/T3D","parent_class":"Actor","name":")" + Name + "\"}");
			EXPECT_TRUE(Created.Ok()) << Created.Body;
			return "/Game/T3D/" + Name;
		}

		// A new graph may already hold placed events, so callers compare this count before and
		// after an import and do not expect it to start at zero.
		int NodeCount(const std::string& Blueprint) { return (int)Host.Call("describe_graph", BlueprintBody(Blueprint)).Num("node_count"); }

		/** Names of the nodes of the graph that were not there before (the placed events stay first). */
		std::vector<std::string> NodesAfter(const std::string& Blueprint, int Skip)
		{
			const FAnswer Export = Host.Call("export_t3d", BlueprintBody(Blueprint));
			std::vector<std::string> Names;
			const rapidjson::Value& Nodes = Export.Data()["nodes"];
			// Skip is the node count taken before the import: with 3 nodes before and 2 imported,
			// indices 3 and 4 are returned. It must not be negative, as the cast would turn it
			// into a huge index and the list would come back empty.
			for (rapidjson::SizeType Index = (rapidjson::SizeType)Skip; Nodes.IsArray() && Index < Nodes.Size(); ++Index) { Names.push_back(Nodes[Index]["name"].GetString()); }
			return Names;
		}

		static std::string NamesArray(const std::vector<std::string>& Names)
		{
			std::string Json = "[";
			// A size above 1 means something already follows the opening bracket, so a comma is
			// due. No names give "[]".
			for (const std::string& Name : Names) { Json += (Json.size() > 1 ? "," : "") + Quote(Name); }
			return Json + "]";
		}
	};
}

TEST_F(FT3DSamplesTest, EveryBlueprintSampleImportsThroughTheRouteAndItsReadBackImportsAgain)
{
	const std::vector<std::string> Files = SampleFiles("blueprint");
	// Guards against a loop that passes because the folder is nearly empty.
	ASSERT_GE(Files.size(), 60u);
	std::ostringstream Table;
	Table << "sample | blocks | route import | read-back import\n";
	int Index = 0;
	std::vector<std::string> ReadBackRefused;
	for (const std::string& File : Files)
	{
		// Blocks is counted on the stripped text, the same text that is sent, and is the number
		// every later count is held against.
		const std::string Text = WithoutOutsideLinks(ReadSample("blueprint", File));
		const int Blocks = (int)TopLevelNames(Text).size();
		const std::string First = NewBlueprint("BP_Sample" + std::to_string(Index));
		// Index moves on only here, so both Blueprints of a sample share its number, such as
		// BP_Sample0 and BP_ReadBack0.
		const std::string Second = NewBlueprint("BP_ReadBack" + std::to_string(Index++));
		const int Before = NodeCount(First);

		const FAnswer Import = Host.Call("inject_t3d", BlueprintBody(First, ",\"t3d\":" + Quote(Text)));
		Table << File << " | " << Blocks << " | " << (Import.Ok() ? std::to_string((int)Import.Num("nodes_imported")) : Import.ErrorCode());
		if (IsOtherGraphSample(File))
		{
			EXPECT_FALSE(Import.Ok()) << File;
			EXPECT_EQ(NodeCount(First), Before) << File << ": a refused text changes nothing";
			Table << " | -\n";
			continue;
		}
		// Fatal, because the read-back below has no meaning without the imported nodes.
		ASSERT_TRUE(Import.Ok()) << File << "\n" << Import.Body;
		EXPECT_EQ(Import.Num("nodes_imported"), Blocks) << File << "\n" << Import.Body;
		EXPECT_EQ(NodeCount(First), Before + Blocks) << File;

		// The graph may rename nodes on import, so the names come from the graph and not from the
		// sample. Exporting just these keeps the placed events out of the read-back, where they
		// would raise the count above Blocks.
		const std::vector<std::string> Imported = NodesAfter(First, Before);
		const FAnswer Export = Host.Call("export_t3d", BlueprintBody(First, ",\"nodes\":" + NamesArray(Imported)));
		ASSERT_TRUE(Export.Ok()) << File << "\n" << Export.Body;
		// The read-back is sent as it came, without WithoutOutsideLinks, so the export itself must
		// leave out links to nodes that were not asked for.
		const FAnswer Again = Host.Call("inject_t3d", BlueprintBody(Second, ",\"t3d\":" + Quote(Export.Str("t3d"))));
		Table << " | " << (Again.Ok() ? std::to_string((int)Again.Num("nodes_imported")) : Again.ErrorCode()) << "\n";
		if (!Again.Ok())
		{
			// Not fatal, so the remaining samples still run and the table and the refused count
			// are printed at the end.
			ADD_FAILURE() << File << ": the stripped read-back must write back\n" << Again.Body;
			ReadBackRefused.push_back(File);
			continue;
		}
		EXPECT_EQ(Again.Num("nodes_requested"), Blocks) << File << "\n" << Again.Body;
		EXPECT_EQ(Again.Num("nodes_imported"), Blocks) << File << "\n" << Again.Body;
		EXPECT_EQ(WiringOf(Again), WiringOf(Import)) << File << ": the same nodes with the same links";
	}
	std::cout << Table.str() << "read-back refused: " << ReadBackRefused.size() << "\n";
}

TEST_F(FT3DSamplesTest, MaterialAndOtherGraphSamplesAreRefusedWithNothingChanged)
{
	const std::string Blueprint = NewBlueprint("BP_Refusals");
	// One Blueprint takes all the refused samples, so a change made by any of them shows in the
	// single comparison at the end.
	const FAnswer Before = Host.Call("export_t3d", BlueprintBody(Blueprint));
	ASSERT_TRUE(Before.Ok()) << Before.Body;
	for (const char* Folder : { "material", "other" })
	{
		for (const std::string& File : SampleFiles(Folder))
		{
			const FAnswer Import = Host.Call("inject_t3d", BlueprintBody(Blueprint, ",\"t3d\":" + Quote(ReadSample(Folder, File))));
			EXPECT_FALSE(Import.Ok()) << Folder << "/" << File << "\n" << Import.Body;
			EXPECT_FALSE(Import.ErrorCode().empty()) << Folder << "/" << File << "\n" << Import.Body;
		}
	}
	// Compares whole exports, which also catches a change that leaves the node count as it was.
	EXPECT_TRUE(SameAnswer(Before, Host.Call("export_t3d", BlueprintBody(Blueprint))));
}

TEST_F(FT3DSamplesTest, NodeKindsBeyondTheSamplesImportWithTheirPinsAndReadBackAfterARestart)
{
	// Collected over all files and checked together, so one restart serves every Blueprint.
	std::vector<FRead> Reads;
	int Index = 0;
	for (const std::string& File : SampleFiles("", NodeTexts))
	{
		const std::string Text = ReadSample("", File, NodeTexts);
		const std::string Blueprint = NewBlueprint("BP_Kind" + std::to_string(Index++));
		const FAnswer Import = Host.Call("inject_t3d", BlueprintBody(Blueprint, ",\"t3d\":" + Quote(Text)));
		ASSERT_TRUE(Import.Ok()) << File << "\n" << Import.Body;
		EXPECT_EQ(Import.Num("nodes_imported"), 1) << File;
		const rapidjson::Value& Node = Import.Data()["imported_nodes"][0];
		size_t PinLines = 0;
		// Each pin of the text has one such entry, so the number found is the number of pins the
		// imported node must report.
		for (size_t At = Text.find("CustomProperties Pin"); At != std::string::npos; At = Text.find("CustomProperties Pin", At + 1)) { ++PinLines; }
		EXPECT_EQ(Node["pins"].Size(), PinLines) << File << "\n" << Import.Body;
		Reads.push_back({ "export_t3d", BlueprintBody(Blueprint) });
		Reads.push_back({ "describe_graph", BlueprintBody(Blueprint) });
	}
	// Every file adds two reads, so this asks for at least five files.
	ASSERT_GE(Reads.size(), 10u);
	EXPECT_TRUE(ReadsSurviveRestart(Host, Reads));
}

TEST_F(FT3DSamplesTest, ABlockOfAnUnknownNodeClassIsReportedByItsClass)
{
	const std::string Blueprint = NewBlueprint("BP_Unknown");
	// The text ends with a newline so that a block appended to it, as in the mixed call below,
	// starts in the first column.
	const std::string Unknown = "Begin Object Class=/Script/BlueprintGraph.K2Node_NoSuchNode Name=\"K2Node_NoSuchNode_0\"\n"
		"   NodeGuid=0123456789ABCDEF0123456789ABCDEF\nEnd Object\n";
	// With no known node in the text there is nothing to import, so the whole call fails.
	const FAnswer Alone = Host.Call("inject_t3d", BlueprintBody(Blueprint, ",\"t3d\":" + Quote(Unknown)));
	EXPECT_EQ(Alone.ErrorCode(), "IMPORT_FAILED") << Alone.Body;
	EXPECT_NE(Alone.Body.find("Unknown node class: K2Node_NoSuchNode_0 (/Script/BlueprintGraph.K2Node_NoSuchNode)"), std::string::npos) << Alone.Body;

	// One known node is enough for the call to succeed; the unknown block then moves from the
	// error to the warnings.
	const FAnswer Mixed = Host.Call("inject_t3d", BlueprintBody(Blueprint, ",\"t3d\":" + Quote(Unknown + ReadSample("", "SwitchOnName.t3d", NodeTexts))));
	ASSERT_TRUE(Mixed.Ok()) << Mixed.Body;
	EXPECT_EQ(Mixed.Num("nodes_imported"), 1);
	EXPECT_NE(Serialize(Mixed.Data()["import_warnings"]).find("Unknown node class: K2Node_NoSuchNode_0 (/Script/BlueprintGraph.K2Node_NoSuchNode)"), std::string::npos) << Mixed.Body;
}
