// Copy and paste of nodes through real objects: the real samples, round trips, names, links and refusals.
#include "BlueprintTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "K2Node_CallFunction.h"
#include "K2Node_IfThenElse.h"
#include "StandIn/EdGraphPinText.h"
#include "StandIn/GraphImportSeams.h"
#include "StandIn/T3DDocument.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	class FT3DImportTest : public FBlueprintTest
	{
	protected:
		TArray<UEdGraphNode*> Import(UEdGraph* Graph, const FString& Text)
		{
			TSet<UEdGraphNode*> Set;
			FEdGraphUtilities::ImportNodesFromText(Graph, Text, Set);
			TArray<UEdGraphNode*> Nodes;
			for (UEdGraphNode* Node : Set) { Nodes.Add(Node); }
			return Nodes;
		}

		FString Export(const TArray<UEdGraphNode*>& Nodes)
		{
			TSet<UObject*> Set;
			for (UEdGraphNode* Node : Nodes) { Set.Add(Node); }
			FString Text;
			FEdGraphUtilities::ExportNodesToText(Set, Text);
			return Text;
		}

		/** The export without ExportPath attributes (they name the Blueprint the nodes are in). */
		static std::string WithoutExportPaths(const FString& Text)
		{
			TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
			TFunction<void(FT3DBlock&)> Strip = [&Strip](FT3DBlock& Block) {
				Block.Attributes.RemoveAll([](const FT3DAttribute& A) { return A.Key == TEXT("ExportPath"); });
				for (FT3DBlock& Child : Block.Children) { Strip(Child); }
			};
			for (FT3DBlock& Block : Blocks) { Strip(Block); }
			return Utf8(WriteT3DDocument(Blocks));
		}

		/** Samples that are no Blueprint nodes at all, with the reason the import refuses them. */
		static const char* RefusalReason(const std::string& File)
		{
			if (File.find("blueprint/mirroredExportPathInnerRenaming-") == 0)
			{
				return "a settings object of a procedural graph, cut from its node: no node class";
			}
			return nullptr;
		}
	};
}

TEST_F(FT3DImportTest, EveryBlueprintSampleImportsWithAllItsLinksOrIsRefused)
{
	const std::vector<std::string> Files = T3DFixtureFiles("blueprint");
	ASSERT_GE(Files.size(), 60u);
	int32 ImportedSamples = 0;
	int32 Index = 0;
	for (const std::string& File : Files)
	{
		UBlueprint* Blueprint = MakeActorBlueprint(*FString::Printf(TEXT("BP_Sample%d"), Index++));
		UEdGraph* Graph = EventGraph(Blueprint);
		const int32 NodesBefore = Graph->Nodes.Num();
		const FString Text = LoadT3DFixture(UTF8_TO_TCHAR(File.c_str()));
		const TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
		const TArray<UEdGraphNode*> Nodes = Import(Graph, Text);

		if (const char* Reason = RefusalReason(File))
		{
			EXPECT_EQ(Nodes.Num(), 0) << File << ": " << Reason;
			EXPECT_EQ(Graph->Nodes.Num(), NodesBefore) << File;
			continue;
		}
		ASSERT_EQ(Nodes.Num(), Blocks.Num()) << File;
		EXPECT_EQ(Graph->Nodes.Num(), NodesBefore + Blocks.Num()) << File;
		++ImportedSamples;

		// Every pin of the text is there, and every link between imported nodes exists on both sides.
		for (int32 BlockIndex = 0; BlockIndex < Blocks.Num(); ++BlockIndex)
		{
			TArray<FT3DPinRecord> Records;
			CollectT3DPinRecords(Blocks[BlockIndex], Records);
			EXPECT_EQ(Nodes[BlockIndex]->Pins.Num(), Records.Num()) << File;
			for (const FT3DPinRecord& Record : Records)
			{
				const UEdGraphPin* Pin = Nodes[BlockIndex]->FindPinById(Record.PinId);
				ASSERT_NE(Pin, nullptr) << File << " pin " << Utf8(Record.PinName);
				for (const FT3DPinReference& Link : Record.LinkedTo)
				{
					for (int32 Other = 0; Other < Blocks.Num(); ++Other)
					{
						if (!Blocks[Other].GetName().Equals(Link.NodeName, ESearchCase::IgnoreCase)) { continue; }
						const UEdGraphPin* Target = Nodes[Other]->FindPinById(Link.PinId);
						ASSERT_NE(Target, nullptr) << File;
						EXPECT_TRUE(Pin->LinkedTo.Contains(Target)) << File;
						EXPECT_TRUE(Target->LinkedTo.Contains(Pin)) << File;
					}
				}
			}
		}
	}
	EXPECT_EQ(ImportedSamples, (int32)Files.size() - 7);
}

TEST_F(FT3DImportTest, ExportThenImportIntoAFreshGraphGivesTheSameNodes)
{
	int32 Index = 0;
	for (const std::string& File : T3DFixtureFiles("blueprint"))
	{
		if (RefusalReason(File)) { continue; }
		UBlueprint* First = MakeActorBlueprint(*FString::Printf(TEXT("BP_First%d"), Index));
		UBlueprint* Second = MakeActorBlueprint(*FString::Printf(TEXT("BP_Second%d"), Index++));
		const TArray<UEdGraphNode*> Imported = Import(EventGraph(First), LoadT3DFixture(UTF8_TO_TCHAR(File.c_str())));
		const FString Exported = Export(Imported);
		const TArray<UEdGraphNode*> Again = Import(EventGraph(Second), Exported);
		ASSERT_EQ(Again.Num(), Imported.Num()) << File;
		EXPECT_EQ(WithoutExportPaths(Export(Again)), WithoutExportPaths(Exported)) << File;
	}
}

/** An export writes each pin straight from the graph: the same line as the pin's record, for every pin of every sample. */
TEST_F(FT3DImportTest, PinsAreWrittenAsTheirRecords)
{
	int32 Index = 0;
	int32 Pins = 0;
	for (const std::string& File : T3DFixtureFiles("blueprint"))
	{
		if (RefusalReason(File)) { continue; }
		UBlueprint* Blueprint = MakeActorBlueprint(*FString::Printf(TEXT("BP_Pins%d"), Index++));
		for (const UEdGraphNode* Node : Import(EventGraph(Blueprint), LoadT3DFixture(UTF8_TO_TCHAR(File.c_str()))))
		{
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				FString Line;
				AppendT3DPinLine(*Pin, Line);
				EXPECT_EQ(Utf8(Line), Utf8(WriteT3DPinRecord(MakeT3DPinRecord(*Pin)))) << File;
				++Pins;
			}
		}
	}
	EXPECT_GT(Pins, 400);
}

/** A line of any length is written whole: hundreds of links and a long tool tip take the writer's buffer past the
 *  stack and grow it on the heap more than once. */
TEST_F(FT3DImportTest, APinLineOfAnyLengthIsWrittenWhole)
{
	UEdGraph* Graph = EventGraph(MakeActorBlueprint());
	auto PlaceBranch = [Graph]() { FGraphNodeCreator<UK2Node_IfThenElse> Creator(*Graph); UK2Node_IfThenElse* Node = Creator.CreateNode(); Creator.Finalize(); return Node; };
	UK2Node_IfThenElse* Target = PlaceBranch();
	UEdGraphPin* Exec = Target->GetExecPin();
	for (const int32 Links : { 0, 40, 60, 300 })
	{
		while (Exec->LinkedTo.Num() < Links) { PlaceBranch()->GetThenPin()->MakeLinkTo(Exec); }
		Exec->PinToolTip = FString::ChrN(Links * 40, TEXT('t'));
		FString Line;
		AppendT3DPinLine(*Exec, Line);
		FT3DPinRecord Record;
		ASSERT_TRUE(ParseT3DPinRecord(Line, Record)) << Links << " links";
		EXPECT_EQ(Record.LinkedTo.Num(), Links);
		EXPECT_EQ(Record.PinToolTip, Exec->PinToolTip) << Links << " links";
		EXPECT_EQ(Utf8(Line), Utf8(WriteT3DPinRecord(MakeT3DPinRecord(*Exec)))) << Links << " links";
	}
}

TEST_F(FT3DImportTest, GraphKindsOutsideTheModelImportNothing)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	const int32 NodesBefore = Graph->Nodes.Num();
	const int32 ChangesBefore = Graph->StandInGetChangeCount();
	for (const char* Folder : { "other", "material" })
	{
		for (const std::string& File : T3DFixtureFiles(Folder))
		{
			const FString Text = LoadT3DFixture(UTF8_TO_TCHAR(File.c_str()));
			EXPECT_FALSE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text)) << File;
			EXPECT_EQ(Import(Graph, Text).Num(), 0) << File;
		}
	}
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
	EXPECT_EQ(Graph->StandInGetChangeCount(), ChangesBefore);
}

TEST_F(FT3DImportTest, TakenNamesAreReplacedAndLinksStillFindTheirNodes)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	const FString Text = LoadT3DFixture(TEXT("blueprint/linking5-15de791d8e.t3d"));
	const TArray<UEdGraphNode*> First = Import(Graph, Text);
	const TArray<UEdGraphNode*> Second = Import(Graph, Text);
	ASSERT_EQ(First.Num(), 4);
	ASSERT_EQ(Second.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_NE(First[Index]->GetName(), Second[Index]->GetName());
		EXPECT_EQ(First[Index]->NodeGuid, Second[Index]->NodeGuid); // GUIDs and PinIds are kept as written
		for (const UEdGraphPin* Pin : Second[Index]->Pins)
		{
			for (const UEdGraphPin* Other : Pin->LinkedTo)
			{
				ASSERT_NE(Other, nullptr);
				EXPECT_TRUE(Second.Contains(Other->GetOwningNode())) << "a link of the second paste reaches the first";
			}
		}
	}
	EXPECT_TRUE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text));
}

TEST_F(FT3DImportTest, LinksToExistingNodesFollowTheLinkMode)
{
	struct FRow
	{
		ET3DExistingLinkMode Mode;
		int32 NewPinEntries;
		bool bNull;
		bool bExistingListsNew;
	};
	const FRow Rows[] = {
		{ ET3DExistingLinkMode::OneSided, 1, false, false },
		{ ET3DExistingLinkMode::Dropped, 0, false, false },
		{ ET3DExistingLinkMode::Stale, 1, true, false },
	};
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		SetT3DExistingLinkMode(Row.Mode);
		UBlueprint* Blueprint = MakeActorBlueprint(*FString::Printf(TEXT("BP_Mode%d"), Index++));
		UEdGraph* Graph = EventGraph(Blueprint);
		FGraphNodeCreator<UK2Node_IfThenElse> Creator(*Graph);
		UK2Node_IfThenElse* Existing = Creator.CreateNode();
		Creator.Finalize();
		const UEdGraphPin* ExistingExec = Existing->GetExecPin();
		const FString Text = FString::Printf(TEXT(
			"Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"NewBranch\"\n"
			"   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(%s %s,Ghost 22222222222222222222222222222222,),)\n"
			"End Object\n"), *Existing->GetName(), *ExistingExec->PinId.ToString());
		const TArray<UEdGraphNode*> Nodes = Import(Graph, Text);
		ASSERT_EQ(Nodes.Num(), 1);
		const UEdGraphPin* Then = Nodes[0]->FindPin(TEXT("then"));
		ASSERT_NE(Then, nullptr);
		ASSERT_EQ(Then->LinkedTo.Num(), Row.NewPinEntries + 1); // the entry naming no node stays as a null entry
		EXPECT_EQ(Then->LinkedTo.Last(), nullptr);
		if (Row.NewPinEntries == 1)
		{
			EXPECT_EQ(Then->LinkedTo[0] == nullptr, Row.bNull);
			EXPECT_EQ(Then->LinkedTo[0] == ExistingExec, !Row.bNull);
		}
		EXPECT_EQ(ExistingExec->LinkedTo.Contains(Then), Row.bExistingListsNew);
	}
}

TEST_F(FT3DImportTest, OutsideNodeSeamResolvesOneSided)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UK2Node_IfThenElse* Outside = NewObject<UK2Node_IfThenElse>((UObject*)GetTransientPackage(), FName(TEXT("Floating")));
	Outside->AllocateDefaultPins();
	SetT3DOutsideLinkTargetForTest(Outside);
	const FString Text = FString::Printf(TEXT(
		"Begin Object Class=K2Node_IfThenElse Name=\"NewBranch\"\n"
		"   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(Floating %s,),)\n"
		"End Object\n"), *Outside->GetExecPin()->PinId.ToString());
	const TArray<UEdGraphNode*> Nodes = Import(Graph, Text);
	ASSERT_EQ(Nodes.Num(), 1);
	const UEdGraphPin* Then = Nodes[0]->FindPin(TEXT("then"));
	ASSERT_EQ(Then->LinkedTo.Num(), 1);
	EXPECT_EQ(Then->LinkedTo[0], Outside->GetExecPin());
	EXPECT_TRUE(Outside->GetExecPin()->LinkedTo.IsEmpty());
}

TEST_F(FT3DImportTest, WhatALanguageModelWrites)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	const int32 ChangesBefore = Graph->StandInGetChangeCount();
	// Short class names, unquoted names, no GUIDs, missing tokens, CR LF, a block of an unknown class, and a
	// node without pin lines (it gets its default pins).
	const FString Text = TEXT(
		"begin object class=K2Node_CallFunction name=PrintHello\r\n"
		"  FunctionReference=(MemberParent=Class'/Script/Engine.KismetSystemLibrary',MemberName=\"PrintString\")\r\n"
		"  NodePosX=320\r\n"
		"  CustomProperties Pin (PinId=LINK_EXEC_IN,PinName=\"execute\",PinType.PinCategory=\"exec\")\r\n"
		"  CustomProperties Pin (PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Hello\")\r\n"
		"end object\r\n"
		"Begin Object Class=/Script/Nowhere.NotANode Name=\"Stray\"\r\nEnd Object\r\n"
		"Begin Object Class=\"/Script/BlueprintGraph.K2Node_IfThenElse\" Name=\"Branch\"\r\n"
		"   CustomProperties Pin (PinId=LINK_THEN,PinName=\"then\",Direction=EGPD_Output,PinType.PinCategory=\"exec\",LinkedTo=(PrintHello LINK_EXEC_IN))\r\n"
		"End Object\r\n"
		"Begin Object Class=K2Node_ExecutionSequence Name=\"Seq\"\r\nEnd Object\r\n");
	const TArray<UEdGraphNode*> Nodes = Import(Graph, Text);
	ASSERT_EQ(Nodes.Num(), 3);
	EXPECT_EQ(Graph->StandInGetChangeCount(), ChangesBefore + 1);
	const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Nodes[0]);
	ASSERT_NE(Call, nullptr);
	EXPECT_EQ(Call->NodePosX, 320);
	EXPECT_TRUE(Call->NodeGuid.IsValid());
	ASSERT_NE(Call->GetTargetFunction(), nullptr);
	EXPECT_EQ(Utf8(Call->GetTargetFunction()->GetName()), "PrintString");
	EXPECT_EQ(Call->Pins.Num(), 2);
	EXPECT_TRUE(Call->FindPin(TEXT("InString"))->PinId.IsValid());
	EXPECT_EQ(Utf8(Call->FindPin(TEXT("InString"))->DefaultValue), "Hello");
	EXPECT_TRUE(Nodes[1]->FindPin(TEXT("then"))->LinkedTo.Contains(Call->FindPin(TEXT("execute"))));
	EXPECT_TRUE(Call->FindPin(TEXT("execute"))->LinkedTo.Contains(Nodes[1]->FindPin(TEXT("then"))));
	EXPECT_EQ(Nodes[2]->Pins.Num(), 3); // execute, then_0, then_1
}
