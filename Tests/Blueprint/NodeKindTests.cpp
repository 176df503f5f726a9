// Node kinds that real editor text holds beyond the shared samples: the gameplay tag switch and the make-array,
// make-set and make-map nodes. Each has a sample (Tests/EndToEnd/NodeTexts, which the end-to-end tests also paste
// into the real host); their pins come from their own properties, as the engine makes them.
#include "BlueprintTestSupport.h"

#include "EdGraphUtilities.h"
#include "GameplayTagsK2Node_SwitchGameplayTag.h"
#include "K2Node_MakeArray.h"
#include "K2Node_MakeMap.h"
#include "K2Node_MakeSet.h"
#include "Misc/FileHelper.h"
#include "StandIn/T3DDocument.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	struct FKindSample
	{
		const TCHAR* File;
		UClass* Class;
	};

	class FNodeKindTest : public FBlueprintTest
	{
	protected:
		static FString Sample(const TCHAR* File)
		{
			FString Text;
			EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *(FString(TEXT(ORVANE_SOURCE_DIR "/Tests/EndToEnd/NodeTexts/")) + File)));
			return Text;
		}

		UEdGraphNode* ImportOne(UEdGraph* Graph, const FString& Text)
		{
			TSet<UEdGraphNode*> Imported;
			FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
			EXPECT_EQ(Imported.Num(), 1);
			return Imported.Num() == 1 ? *Imported.CreateIterator() : nullptr;
		}

		static FString Export(UEdGraphNode* Node)
		{
			FString Text;
			FEdGraphUtilities::ExportNodesToText({ Node }, Text);
			return Text;
		}

		/** The export without ExportPath attributes (they name the Blueprint the node is in). */
		static std::string WithoutExportPaths(const FString& Text)
		{
			TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
			for (FT3DBlock& Block : Blocks)
			{
				Block.Attributes.RemoveAll([](const FT3DAttribute& A) { return A.Key == TEXT("ExportPath"); });
			}
			return Utf8(WriteT3DDocument(Blocks));
		}

		static std::vector<std::string> PinNames(const UEdGraphNode* Node)
		{
			std::vector<std::string> Names;
			for (const UEdGraphPin* Pin : Node->Pins) { Names.push_back(Utf8(Pin->PinName.ToString())); }
			return Names;
		}

		/** The sample's block with its pin records cut out: the node must make its pins itself. */
		static FString WithoutPins(const FString& Text)
		{
			TArray<FString> Lines;
			Text.ParseIntoArrayLines(Lines);
			FString Result;
			for (const FString& Line : Lines)
			{
				if (!Line.TrimStart().StartsWith(TEXT("CustomProperties Pin"))) { Result += Line + TEXT("\n"); }
			}
			return Result;
		}
	};
}

TEST_F(FNodeKindTest, SamplesImportWithTheirPinsExportAndImportAgainAsTheSameNodes)
{
	const FKindSample Samples[] = {
		{ TEXT("SwitchGameplayTag.t3d"), UGameplayTagsK2Node_SwitchGameplayTag::StaticClass() },
		{ TEXT("MakeArray.t3d"), UK2Node_MakeArray::StaticClass() },
		{ TEXT("MakeSet.t3d"), UK2Node_MakeSet::StaticClass() },
		{ TEXT("MakeMap.t3d"), UK2Node_MakeMap::StaticClass() },
	};
	int32 Index = 0;
	for (const FKindSample& Kind : Samples)
	{
		const FString Text = Sample(Kind.File);
		const std::string Label = Utf8(Kind.File);
		UEdGraphNode* First = ImportOne(EventGraph(MakeActorBlueprint(*FString::Printf(TEXT("BP_KindFirst%d"), Index))), Text);
		ASSERT_NE(First, nullptr) << Label;
		EXPECT_EQ(First->GetClass(), Kind.Class) << Label;
		TArray<FT3DPinRecord> Records;
		CollectT3DPinRecords(ReadT3DDocument(Text)[0], Records);
		EXPECT_EQ(First->Pins.Num(), Records.Num()) << Label;

		const FString Exported = Export(First);
		UEdGraphNode* Second = ImportOne(EventGraph(MakeActorBlueprint(*FString::Printf(TEXT("BP_KindSecond%d"), Index++))), Exported);
		ASSERT_NE(Second, nullptr) << Label;
		EXPECT_EQ(WithoutExportPaths(Export(Second)), WithoutExportPaths(Exported)) << Label;
		EXPECT_EQ(PinNames(Second), PinNames(First)) << Label;
	}
}

TEST_F(FNodeKindTest, PinsComeFromTheNodesOwnProperties)
{
	struct FCase
	{
		const TCHAR* File;
		std::vector<std::string> Pins;
	};
	const FCase Cases[] = {
		{ TEXT("SwitchGameplayTag.t3d"), { "Default", "execute", "Selection", "Ability.Attack", "Ability.Defend", "Ability.Dodge.Roll" } },
		{ TEXT("MakeArray.t3d"), { "Array", "[0]", "[1]", "[2]" } },
		{ TEXT("MakeSet.t3d"), { "Set", "[0]", "[1]" } },
		{ TEXT("MakeMap.t3d"), { "Map", "Key 0", "Value 0", "Key 1", "Value 1" } },
	};
	UEdGraph* Graph = EventGraph(MakeActorBlueprint(TEXT("BP_Properties")));
	for (const FCase& Case : Cases)
	{
		UEdGraphNode* Node = ImportOne(Graph, WithoutPins(Sample(Case.File)));
		ASSERT_NE(Node, nullptr) << Utf8(Case.File);
		EXPECT_EQ(PinNames(Node), Case.Pins) << Utf8(Case.File);
	}
}

TEST_F(FNodeKindTest, ReconstructionFollowsThePropertiesAndKeepsWiredTypes)
{
	UEdGraph* Graph = EventGraph(MakeActorBlueprint(TEXT("BP_Reconstruct")));
	auto* Switch = Cast<UGameplayTagsK2Node_SwitchGameplayTag>(ImportOne(Graph, Sample(TEXT("SwitchGameplayTag.t3d"))));
	ASSERT_NE(Switch, nullptr);
	Switch->PinTags.RemoveAt(1);
	Switch->PinTags.Add(FGameplayTag());
	Switch->ReconstructNode();
	EXPECT_EQ(PinNames(Switch), std::vector<std::string>({ "Default", "execute", "Selection", "Ability.Attack", "Ability.Dodge.Roll", "Case_0" }));
	EXPECT_EQ(Switch->PinNames, TArray<FName>({ TEXT("Ability.Attack"), TEXT("Ability.Dodge.Roll"), TEXT("Case_0") }));
	Switch->AddPinToSwitchNode();
	EXPECT_EQ(Switch->PinNames.Last(), FName(TEXT("Case_1")));
	EXPECT_EQ(Switch->GetSelectionPin()->PinType.PinSubCategoryObject.Get(), FGameplayTag::StaticStruct());

	auto* MakeArray = Cast<UK2Node_MakeArray>(ImportOne(Graph, Sample(TEXT("MakeArray.t3d"))));
	ASSERT_NE(MakeArray, nullptr);
	MakeArray->AddInputPin();
	MakeArray->ReconstructNode();
	EXPECT_EQ(PinNames(MakeArray), std::vector<std::string>({ "Array", "[0]", "[1]", "[2]", "[3]" }));
	EXPECT_EQ(MakeArray->GetOutputPin()->PinType.PinCategory, UEdGraphSchema_K2::PC_Int) << "the wired type stays";
	EXPECT_EQ(MakeArray->GetOutputPin()->PinType.ContainerType, EPinContainerType::Array);
	EXPECT_EQ(MakeArray->FindPin(TEXT("[1]"))->DefaultValue, TEXT("20"));
	EXPECT_EQ(MakeArray->FindPin(TEXT("[3]"))->PinType.PinCategory, UEdGraphSchema_K2::PC_Wildcard);
	EXPECT_TRUE(MakeArray->IsNodePure());
	EXPECT_EQ(Utf8(MakeArray->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Make Array");
}
