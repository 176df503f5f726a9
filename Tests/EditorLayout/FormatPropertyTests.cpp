// Format Graph as properties over generated Blueprint-like graphs (fixed seeds) and the real samples: no two nodes
// overlap, no two comment boxes overlap unless one holds the other, no exec wire runs backwards, and formatting a
// formatted graph changes nothing, bit for bit.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphUtilities.h"
#include "K2Node_CustomEvent.h"
#include "Misc/FileHelper.h"

#include <filesystem>
#include <random>

using namespace OrvaneLayoutTest;

namespace
{
	struct FNodeState
	{
		FString Name;
		int32 X = 0;
		int32 Y = 0;
		int32 Width = 0;
		int32 Height = 0;
		bool operator==(const FNodeState&) const = default;
	};

	class FFormatPropertyTest : public FLayoutTest
	{
	protected:
		/**
		 * Event chains with branches and sequences, pure data nodes feeding them and data wires that span several
		 * columns, a few lone nodes and some wide titles; every wire runs from an older node to a newer one.
		 */
		void Generate(UEdGraph* Graph, uint32 Seed, bool bAtOrigin)
		{
			std::mt19937 Random(Seed);
			auto Chance = [&Random](int32 Percent) { return int32(Random() % 100) < Percent; };
			auto Between = [&Random](int32 Low, int32 High) { return Low + int32(Random() % uint32(High - Low + 1)); };
			auto Position = [&]() { return bAtOrigin ? 0 : Between(-3000, 3000); };
			int32 Counter = 0;
			auto Name = [&Counter](const TCHAR* Kind) { return FString::Printf(TEXT("%s_%03d"), Kind, Counter++); };

			const int32 Chains = Between(1, 6);
			for (int32 Chain = 0; Chain < Chains; ++Chain)
			{
				UEdGraphNode* Event = AddCustomEvent(Graph, *Name(TEXT("Event")), Position(), Position());
				TArray<UEdGraphPin*> OpenExecOutputs { ExecOut(Event) };
				TArray<UEdGraphPin*> DataOutputs;
				const int32 Length = Between(2, 12);
				for (int32 Step = 0; Step < Length && OpenExecOutputs.Num() > 0; ++Step)
				{
					const int32 Kind = Between(0, 99);
					const FPins Pins = Kind < 70 ? FPins { .ExecIn = 1, .ExecOut = 1, .DataIn = Between(0, 2), .DataOut = Between(0, 1) }
						: Kind < 85 ? FPins { .ExecIn = 1, .ExecOut = 2, .DataIn = 1 } : FPins { .ExecIn = 1, .ExecOut = 3 };
					ULayoutTestNode* Node = AddNode(Graph, *Name(TEXT("Step")), Position(), Position(), Pins);
					if (Chance(10)) { Node->Title = FString::ChrN(Between(30, 70), TEXT('w')); }
					const int32 From = Between(0, OpenExecOutputs.Num() - 1);
					Link(OpenExecOutputs[From], ExecIn(Node));
					OpenExecOutputs.RemoveAt(From);
					for (int32 Out = 0; Out < Pins.ExecOut; ++Out) { OpenExecOutputs.Add(ExecOut(Node, Out)); }
					for (int32 In = 0; In < Pins.DataIn; ++In)
					{
						if (DataOutputs.Num() > 0 && Chance(40)) { Link(DataOutputs[Between(0, DataOutputs.Num() - 1)], DataIn(Node, In)); }
						else if (Chance(60))
						{
							ULayoutTestNode* Pure = AddNode(Graph, *Name(TEXT("Pure")), Position(), Position(), { .DataIn = Between(0, 1), .DataOut = 1 });
							Link(DataOut(Pure), DataIn(Node, In));
						}
					}
					for (int32 Out = 0; Out < Pins.DataOut; ++Out) { DataOutputs.Add(DataOut(Node, Out)); }
				}
			}
			for (int32 Lone = Between(0, 3); Lone > 0; --Lone) { AddNode(Graph, *Name(TEXT("Lone")), Position(), Position(), { .ExecIn = 1 }); }
		}

		static TArray<FNodeState> States(const UEdGraph* Graph)
		{
			TArray<FNodeState> Result;
			for (const UEdGraphNode* Node : Graph->Nodes)
			{
				if (Node) { Result.Add({ Node->GetName(), Node->NodePosX, Node->NodePosY, Node->NodeWidth, Node->NodeHeight }); }
			}
			return Result;
		}

		static FOrvaneAILayout::FRect BoxOf(const UEdGraphNode* Comment)
		{
			return { Comment->NodePosX, Comment->NodePosY, int64(Comment->NodePosX) + Comment->NodeWidth, int64(Comment->NodePosY) + Comment->NodeHeight };
		}

		static bool Contains(const FOrvaneAILayout::FRect& Outer, const FOrvaneAILayout::FRect& Inner)
		{
			return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
		}

		/** The properties of a formatted graph; an empty text when all hold. */
		static std::string Violations(const UEdGraph* Graph)
		{
			std::string Found;
			TArray<const UEdGraphNode*> Nodes;
			TArray<const UEdGraphNode*> Comments;
			for (const UEdGraphNode* Node : Graph->Nodes)
			{
				if (Node) { (FOrvaneAILayout::IsCommentNode(Node) ? Comments : Nodes).Add(Node); }
			}
			for (int32 A = 0; A < Nodes.Num(); ++A)
			{
				for (int32 B = A + 1; B < Nodes.Num(); ++B)
				{
					if (Overlap(Nodes[A], Nodes[B])) { Found += "overlap " + Utf8(Nodes[A]->GetName()) + " " + Utf8(Nodes[B]->GetName()) + "\n"; }
				}
				for (const UEdGraphPin* Pin : Nodes[A]->Pins)
				{
					if (!Pin || Pin->Direction != EGPD_Output || Pin->PinType.PinCategory != TEXT("exec")) { continue; }
					for (const UEdGraphPin* Linked : Pin->LinkedTo)
					{
						const UEdGraphNode* Target = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
						if (Target && Nodes.Contains(Target) && Target->NodePosX <= Nodes[A]->NodePosX) { Found += "backward exec wire from " + Utf8(Nodes[A]->GetName()) + "\n"; }
					}
				}
			}
			for (int32 A = 0; A < Comments.Num(); ++A)
			{
				for (int32 B = A + 1; B < Comments.Num(); ++B)
				{
					const FOrvaneAILayout::FRect RA = BoxOf(Comments[A]);
					const FOrvaneAILayout::FRect RB = BoxOf(Comments[B]);
					const bool bOverlap = RA.Right > RB.Left && RA.Left < RB.Right && RA.Bottom > RB.Top && RA.Top < RB.Bottom;
					if (bOverlap && !Contains(RA, RB) && !Contains(RB, RA)) { Found += "comment boxes overlap without nesting\n"; }
				}
			}
			return Found;
		}

		/** Format, check the properties, format again: nothing may change. */
		void FormatTwiceAndCheck(UEdGraph* Graph, bool bGroupEvents, const std::string& Label)
		{
			FOrvaneAILayout::FormatNodes(Graph, {}, false, bGroupEvents);
			EXPECT_EQ(Violations(Graph), "") << Label;
			const TArray<FNodeState> Formatted = States(Graph);
			FOrvaneAILayout::FormatNodes(Graph, {}, false, bGroupEvents);
			EXPECT_TRUE(States(Graph) == Formatted) << Label << ": a second format moved something";
		}
	};
}

TEST_F(FFormatPropertyTest, GeneratedGraphsEndWithoutOverlapsAndStayFormatted)
{
	for (uint32 Seed = 1; Seed <= 300; ++Seed)
	{
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Generated%u"), Seed));
		const bool bAtOrigin = Seed % 2 == 0; // as a model writes new nodes, or scattered
		Generate(Graph, Seed, bAtOrigin);
		FormatTwiceAndCheck(Graph, /*bGroupEvents=*/Seed % 3 != 0, "seed " + std::to_string(Seed));
		if (HasFailure()) { break; }
	}
}

TEST_F(FFormatPropertyTest, RealSamplesEndWithoutOverlapsAndStayFormatted)
{
	const std::filesystem::path Folder = std::filesystem::path(ORVANE_SHARED_DIR) / "fixtures" / "t3d" / "blueprint";
	std::vector<std::filesystem::path> Files;
	for (const auto& Entry : std::filesystem::directory_iterator(Folder)) { Files.push_back(Entry.path()); }
	std::sort(Files.begin(), Files.end());
	int32 Formatted = 0;
	int32 Index = 0;
	for (const std::filesystem::path& File : Files)
	{
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FString(UTF8_TO_TCHAR(File.string().c_str()))));
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Sample%d"), Index++));
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
		if (Imported.Num() == 0) { continue; }
		FormatTwiceAndCheck(Graph, /*bGroupEvents=*/true, File.filename().string());
		++Formatted;
	}
	EXPECT_EQ(Formatted, 61);
}

TEST_F(FFormatPropertyTest, ExtremePositionsAreClampedWhenReadAndLaidOutWithoutWrapping)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const FString Text =
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"Far\"\n   NodePosX=99999999999999999999\n   NodePosY=-2147483649\n")
		TEXT("   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"InputPin\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("   CustomProperties Pin (PinId=22222222222222222222222222222222,PinName=\"OutputPin\",Direction=\"EGPD_Output\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("End Object\n");
	TSet<UEdGraphNode*> Imported;
	FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
	ASSERT_EQ(Imported.Num(), 1);
	const UEdGraphNode* Far = *Imported.CreateConstIterator();
	EXPECT_EQ(Far->NodePosX, MAX_int32);
	EXPECT_EQ(Far->NodePosY, MIN_int32);

	// Chains at both ends of the range and one wide node there: laid out inside the range, clear and stable.
	TArray<UEdGraphNode*> Corners;
	const int32 Ends[][2] = { { MAX_int32, MAX_int32 }, { MIN_int32, MIN_int32 }, { MAX_int32, MIN_int32 }, { MAX_int32 - 100, MAX_int32 - 50 } };
	for (int32 Index = 0; Index < 4; ++Index)
	{
		ULayoutTestNode* Head = AddNode(Graph, *FString::Printf(TEXT("Head%d"), Index), Ends[Index][0], Ends[Index][1], { .ExecOut = 1 });
		Head->Title = FString::ChrN(80, TEXT('w'));
		ULayoutTestNode* Tail = AddNode(Graph, *FString::Printf(TEXT("Tail%d"), Index), Ends[Index][0], Ends[Index][1], { .ExecIn = 1 });
		Link(ExecOut(Head), ExecIn(Tail));
		Corners.Append({ Head, Tail });
	}
	FormatTwiceAndCheck(Graph, /*bGroupEvents=*/true, "extreme positions");
	for (const UEdGraphNode* Node : Corners)
	{
		const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
		EXPECT_LE(Rect.Right, int64(MAX_int32)) << Utf8(Node->GetName());
		EXPECT_LE(Rect.Bottom, int64(MAX_int32)) << Utf8(Node->GetName());
	}
}
