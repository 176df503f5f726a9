// The real samples read back with read_blueprint's stripped t3d and written again with write_blueprint: every
// importable sample comes back with the same nodes and the same links, in-process and through the tool server.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphUtilities.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

using namespace BlueprintToolsTest;

namespace
{
	/** Samples of a procedural graph's settings, cut from their node: the engine imports nothing from them. */
	bool IsImportable(const std::string& File)
	{
		return File.find("blueprint/mirroredExportPathInnerRenaming-") != 0;
	}

	FString JsonText(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Text);
		FJsonSerializer::Serialize(Object, Writer);
		return Text;
	}

	/** The nodes (class by node GUID) and the links (pin id pairs) among a set of nodes, as comparable lines. */
	TArray<FString> NodesAndLinks(const TArray<UEdGraphNode*>& Nodes)
	{
		TSet<const UEdGraphNode*> Members;
		for (const UEdGraphNode* Node : Nodes) { Members.Add(Node); }
		TArray<FString> Lines;
		for (const UEdGraphNode* Node : Nodes)
		{
			Lines.Add(FString::Printf(TEXT("node %s %s"), *Node->NodeGuid.ToString(), *Node->GetClass()->GetName()));
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					if (Linked && Members.Contains(Linked->GetOwningNodeUnchecked()))
					{
						Lines.Add(FString::Printf(TEXT("link %s %s -> %s"), *Pin->PinName.ToString(), *Pin->PinId.ToString(), *Linked->PinId.ToString()));
					}
				}
			}
		}
		Lines.Sort();
		return Lines;
	}

	TArray<UEdGraphNode*> NodesWithGuids(UEdGraph* Graph, const TSet<FGuid>& Guids)
	{
		TArray<UEdGraphNode*> Found;
		for (UEdGraphNode* Node : Graph->Nodes) { if (Node && Guids.Contains(Node->NodeGuid)) { Found.Add(Node); } }
		return Found;
	}

	/** Every test starts the tool server, so a round trip can go in-process or through the route. */
	class FSampleRoundTripTest : public FToolRouteTest
	{
	protected:
		FToolAnswer Send(bool bThroughRoute, const char* Route, FOrvaneAIModule::FToolHandler Handler, const TSharedRef<FJsonObject>& Request)
		{
			if (!bThroughRoute) { return Call(Handler, Request); }
			return ParseEnvelope(UTF8_TO_TCHAR(Post(Route, JsonText(Request)).c_str()));
		}

		/** Each sample imported by the engine into one Blueprint, read back stripped and written into another. */
		void RoundTripEverySample(bool bThroughRoute)
		{
			int32 Index = 0;
			int32 RoundTripped = 0;
			for (const std::string& File : UE::StandIn::Test::T3DFixtureFiles("blueprint"))
			{
				if (!IsImportable(File)) { continue; }
				const FString Source = FString::Printf(TEXT("BP_Source%d"), Index);
				const FString Target = FString::Printf(TEXT("BP_Target%d"), Index++);
				UEdGraph* SourceGraph = EventGraph(MakeActorBlueprint(*Source));
				UEdGraph* TargetGraph = EventGraph(MakeActorBlueprint(*Target));
				TSet<UEdGraphNode*> Imported;
				FEdGraphUtilities::ImportNodesFromText(SourceGraph, UE::StandIn::Test::LoadT3DFixture(UTF8_TO_TCHAR(File.c_str())), Imported);
				ASSERT_GT(Imported.Num(), 0) << File;
				TArray<UEdGraphNode*> Originals;
				TSet<FGuid> Guids;
				TArray<TSharedPtr<FJsonValue>> Names;
				for (UEdGraphNode* Node : SourceGraph->Nodes)
				{
					if (!Imported.Contains(Node)) { continue; }
					Originals.Add(Node);
					Guids.Add(Node->NodeGuid);
					Names.Add(MakeShared<FJsonValueString>(Node->GetName()));
				}

				const TSharedRef<FJsonObject> Read = Body({ { TEXT("blueprint"), TEXT("/Game/Tests/") + Source } });
				Read->SetArrayField(TEXT("nodes"), Names);
				const FToolAnswer Exported = Send(bThroughRoute, "/api/v1/export_t3d", &FOrvaneAIModule::HandleExportT3D, Read);
				ASSERT_TRUE(Exported.bSuccess) << File << Utf8(Exported.Raw);
				const FString Stripped = Exported.Data->GetStringField(TEXT("t3d"));

				const FToolAnswer Written = Send(bThroughRoute, "/api/v1/inject_t3d", &FOrvaneAIModule::HandleInjectT3D,
					Body({ { TEXT("blueprint"), TEXT("/Game/Tests/") + Target }, { TEXT("t3d"), Stripped } }));
				EXPECT_TRUE(Written.bSuccess) << File << "\n" << Utf8(Written.Raw) << "\n" << Utf8(Stripped);
				if (!Written.bSuccess) { continue; }
				EXPECT_EQ(Written.Data->GetIntegerField(TEXT("nodes_requested")), Originals.Num()) << File;
				EXPECT_EQ(Written.Data->GetIntegerField(TEXT("nodes_imported")), Originals.Num()) << File;
				EXPECT_FALSE(Written.Data->HasField(TEXT("nodes_rejected"))) << File;
				EXPECT_EQ(NodesAndLinks(NodesWithGuids(TargetGraph, Guids)), NodesAndLinks(Originals)) << File << "\n" << Utf8(Stripped);
				++RoundTripped;
			}
			EXPECT_EQ(RoundTripped, 61);
		}
	};
}

TEST_F(FSampleRoundTripTest, EveryStrippedSampleWritesBackInProcess)
{
	RoundTripEverySample(/*bThroughRoute=*/false);
}

TEST_F(FSampleRoundTripTest, EveryStrippedSampleWritesBackThroughTheRoute)
{
	RoundTripEverySample(/*bThroughRoute=*/true);
}
