// The Format Graph pipeline against general layered-layout programs, on the same Blueprint-like graphs.
//
//   LayoutPeers generate DIR            writes DIR/graph-N.json for N = 100, 500, 2000, 10000
//   LayoutPeers ours GRAPH OUT          lays the graph out with Format Graph, writes OUT (positions and time)
//   LayoutPeers score GRAPH LAYOUT      one line of measures of a layout: every program is scored by this code
//   LayoutPeers table SCORES            the side-by-side table of a file of "nodes<TAB>program<TAB>measures" lines
//
// A graph file lists nodes (id, kind, estimated width and height, input and output pins with their vertical offset
// and whether they are exec pins) and wires (node and pin at each end). A layout file holds "time_ms" and, per node
// id, the top-left corner [x, y]. Wires are scored as straight lines from an output pin on the right edge of its node
// to an input pin on the left edge of its node.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_IfThenElse.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/FileHelper.h"
#include "Layout/OrvaneAILayout.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
	using K2 = UEdGraphSchema_K2;

	UEdGraph* NewEventGraph(const FString& Name)
	{
		UPackage* Package = CreatePackage(*(TEXT("/Game/LayoutPeers/") + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(*Name),
			BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		Graph->Nodes.Reset();
		return Graph;
	}

	UFunction* LibraryFunction(const TCHAR* Name)
	{
		for (const TCHAR* Library : { TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("/Script/Engine.KismetMathLibrary"), TEXT("/Script/Engine.KismetStringLibrary") })
		{
			if (UClass* Class = FindObject<UClass>(nullptr, Library))
			{
				if (UFunction* Function = Class->FindFunctionByName(FName(Name))) { return Function; }
			}
		}
		return nullptr;
	}

	/** A node of a kind the graph files name: an event, a function call, a branch or a sequence. */
	UEdGraphNode* AddNodeOfKind(UEdGraph* Graph, const FString& Kind, const FString& Name)
	{
		UEdGraphNode* Node = nullptr;
		if (Kind == TEXT("Event"))
		{
			FGraphNodeCreator<UK2Node_CustomEvent> Creator(*Graph);
			UK2Node_CustomEvent* Event = Creator.CreateNode(false);
			Event->CustomFunctionName = FName(*Name);
			Creator.Finalize();
			Node = Event;
		}
		else if (Kind == TEXT("Branch"))
		{
			FGraphNodeCreator<UK2Node_IfThenElse> Creator(*Graph);
			Node = Creator.CreateNode(false);
			Creator.Finalize();
		}
		else if (Kind == TEXT("Sequence"))
		{
			FGraphNodeCreator<UK2Node_ExecutionSequence> Creator(*Graph);
			Node = Creator.CreateNode(false);
			Creator.Finalize();
		}
		else
		{
			FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
			UK2Node_CallFunction* Call = Creator.CreateNode(false);
			Call->SetFromFunction(LibraryFunction(*Kind));
			Creator.Finalize();
			Node = Call;
		}
		Node->Rename(*Name, nullptr);
		return Node;
	}

	UEdGraphPin* VisiblePin(UEdGraphNode* Node, EEdGraphPinDirection Direction, bool bExec, int32 Skip)
	{
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && !Pin->bHidden && Pin->Direction == Direction && (Pin->PinType.PinCategory == K2::PC_Exec) == bExec && Skip-- == 0) { return Pin; }
		}
		return nullptr;
	}

	/**
	 * Event chains of Print String calls with branches and sequences; pure additions feed the calls, often from several
	 * columns back; about 1.5 wires per node. Every wire runs from an older node to a newer one.
	 */
	void GenerateGraph(UEdGraph* Graph, int32 NodeCount, uint32 Seed)
	{
		std::mt19937 Random(Seed);
		auto Between = [&Random](int32 Low, int32 High) { return Low + int32(Random() % uint32(High - Low + 1)); };
		int32 Counter = 0;
		auto Name = [&Counter](const TCHAR* Prefix) { return FString::Printf(TEXT("%s_%05d"), Prefix, Counter++); };
		TArray<UEdGraphPin*> OpenExec;
		TArray<UEdGraphPin*> IntOutputs;
		while (Graph->Nodes.Num() < NodeCount)
		{
			if (OpenExec.Num() == 0 || Between(0, 99) < 4)
			{
				UEdGraphNode* Event = AddNodeOfKind(Graph, TEXT("Event"), Name(TEXT("Event")));
				OpenExec = { VisiblePin(Event, EGPD_Output, true, 0) };
				IntOutputs.Reset();
				continue;
			}
			const int32 Roll = Between(0, 99);
			const TCHAR* Kind = Roll < 12 ? TEXT("Branch") : Roll < 18 ? TEXT("Sequence") : Roll < 60 ? TEXT("PrintString") : TEXT("Add_IntInt");
			UEdGraphNode* Node = AddNodeOfKind(Graph, Kind, Name(Kind));
			if (FCString::Strcmp(Kind, TEXT("Add_IntInt")) == 0)
			{
				for (int32 Input = 0; Input < 2; ++Input)
				{
					if (IntOutputs.Num() > 0 && Between(0, 99) < 90) { IntOutputs[Between(0, IntOutputs.Num() - 1)]->MakeLinkTo(VisiblePin(Node, EGPD_Input, false, Input)); }
				}
				IntOutputs.Add(VisiblePin(Node, EGPD_Output, false, 0));
				continue;
			}
			const int32 From = Between(FMath::Max(0, OpenExec.Num() - 3), OpenExec.Num() - 1);
			OpenExec[From]->MakeLinkTo(VisiblePin(Node, EGPD_Input, true, 0));
			OpenExec.RemoveAt(From);
			for (int32 Output = 0; UEdGraphPin* Pin = VisiblePin(Node, EGPD_Output, true, Output); ++Output) { OpenExec.Add(Pin); }
			if (FCString::Strcmp(Kind, TEXT("PrintString")) == 0 && IntOutputs.Num() > 0 && Between(0, 99) < 90)
			{
				UEdGraphNode* Convert = AddNodeOfKind(Graph, TEXT("Conv_IntToString"), Name(TEXT("ToString")));
				IntOutputs[Between(0, IntOutputs.Num() - 1)]->MakeLinkTo(VisiblePin(Convert, EGPD_Input, false, 0));
				VisiblePin(Convert, EGPD_Output, false, 0)->MakeLinkTo(Node->FindPin(TEXT("InString")));
			}
		}
	}

	TSharedRef<FJsonObject> PinJson(const UEdGraphNode* Node, const UEdGraphPin* Pin)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Pin->PinName.ToString());
		Entry->SetBoolField(TEXT("exec"), Pin->PinType.PinCategory == K2::PC_Exec);
		Entry->SetNumberField(TEXT("y"), FOrvaneAILayout::PinOffsetY(Node, Pin));
		return Entry;
	}

	TSharedRef<FJsonObject> GraphJson(const UEdGraph* Graph)
	{
		TArray<TSharedPtr<FJsonValue>> Nodes;
		TArray<TSharedPtr<FJsonValue>> Edges;
		TMap<const UEdGraphNode*, int32> Index;
		for (const UEdGraphNode* Node : Graph->Nodes) { Index.Add(Node, Index.Num()); }
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			const FNodeSize Size = FOrvaneAILayout::EstimateNodeSize(Node);
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("id"), Node->GetName());
			const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node);
			Entry->SetStringField(TEXT("kind"), Call ? Call->FunctionReference.GetMemberName().ToString()
				: Node->IsA<UK2Node_CustomEvent>() ? TEXT("Event") : Node->IsA<UK2Node_IfThenElse>() ? TEXT("Branch") : TEXT("Sequence"));
			Entry->SetNumberField(TEXT("width"), Size.Width);
			Entry->SetNumberField(TEXT("height"), Size.Height);
			TArray<TSharedPtr<FJsonValue>> Inputs;
			TArray<TSharedPtr<FJsonValue>> Outputs;
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->bHidden) { continue; }
				(Pin->Direction == EGPD_Input ? Inputs : Outputs).Add(MakeShared<FJsonValueObject>(PinJson(Node, Pin)));
				if (Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const TSharedRef<FJsonObject> Edge = MakeShared<FJsonObject>();
					Edge->SetNumberField(TEXT("from"), Index[Node]);
					Edge->SetStringField(TEXT("fromPin"), Pin->PinName.ToString());
					Edge->SetNumberField(TEXT("to"), Index[Linked->GetOwningNode()]);
					Edge->SetStringField(TEXT("toPin"), Linked->PinName.ToString());
					Edges.Add(MakeShared<FJsonValueObject>(Edge));
				}
			}
			Entry->SetArrayField(TEXT("inputs"), Inputs);
			Entry->SetArrayField(TEXT("outputs"), Outputs);
			Nodes.Add(MakeShared<FJsonValueObject>(Entry));
		}
		const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
		Root->SetArrayField(TEXT("nodes"), Nodes);
		Root->SetArrayField(TEXT("edges"), Edges);
		return Root;
	}

	bool WriteJson(const TSharedRef<FJsonObject>& Object, const FString& Path)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return FFileHelper::SaveStringToFile(Text, *Path);
	}

	TSharedPtr<FJsonObject> ReadJson(const FString& Path)
	{
		FString Text;
		TSharedPtr<FJsonObject> Object;
		if (!FFileHelper::LoadFileToString(Text, *Path)) { return nullptr; }
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
		return Object;
	}

	int Generate(const FString& Folder)
	{
		for (const int32 Count : { 100, 500, 2000, 10000 })
		{
			UEdGraph* Graph = NewEventGraph(FString::Printf(TEXT("BP_Generated%d"), Count));
			GenerateGraph(Graph, Count, 1000u + uint32(Count));
			const FString Path = FString::Printf(TEXT("%s/graph-%d.json"), *Folder, Count);
			if (!WriteJson(GraphJson(Graph), Path)) { std::fprintf(stderr, "cannot write %s\n", TCHAR_TO_UTF8(*Path)); return 1; }
		}
		return 0;
	}

	/** The graph of the file rebuilt from its node kinds and wires, every node at (0, 0) as a model writes them. */
	TArray<UEdGraphNode*> Rebuild(UEdGraph* Graph, const FJsonObject& File)
	{
		TArray<UEdGraphNode*> Nodes;
		for (const TSharedPtr<FJsonValue>& Value : File.GetArrayField(TEXT("nodes")))
		{
			const TSharedPtr<FJsonObject> Entry = Value->AsObject();
			Nodes.Add(AddNodeOfKind(Graph, Entry->GetStringField(TEXT("kind")), Entry->GetStringField(TEXT("id"))));
		}
		for (const TSharedPtr<FJsonValue>& Value : File.GetArrayField(TEXT("edges")))
		{
			const TSharedPtr<FJsonObject> Edge = Value->AsObject();
			UEdGraphPin* From = Nodes[Edge->GetIntegerField(TEXT("from"))]->FindPin(Edge->GetStringField(TEXT("fromPin")), EGPD_Output);
			UEdGraphPin* To = Nodes[Edge->GetIntegerField(TEXT("to"))]->FindPin(Edge->GetStringField(TEXT("toPin")), EGPD_Input);
			if (From && To) { From->MakeLinkTo(To); }
		}
		return Nodes;
	}

	int LayOutOurs(const FString& GraphPath, const FString& OutPath)
	{
		const TSharedPtr<FJsonObject> File = ReadJson(GraphPath);
		if (!File) { return 1; }
		UEdGraph* Graph = NewEventGraph(TEXT("BP_Ours"));
		const TArray<UEdGraphNode*> Nodes = Rebuild(Graph, *File);
		double Best = 1e300;
		for (int32 Run = 0; Run < 3; ++Run)
		{
			for (UEdGraphNode* Node : Nodes) { Node->NodePosX = 0; Node->NodePosY = 0; }
			const auto Start = std::chrono::steady_clock::now();
			FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
			Best = std::min(Best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
		}
		const TSharedRef<FJsonObject> Out = MakeShared<FJsonObject>();
		Out->SetNumberField(TEXT("time_ms"), Best);
		const TSharedRef<FJsonObject> Positions = MakeShared<FJsonObject>();
		for (const UEdGraphNode* Node : Nodes)
		{
			Positions->SetArrayField(Node->GetName(), { MakeShared<FJsonValueNumber>(Node->NodePosX), MakeShared<FJsonValueNumber>(Node->NodePosY) });
		}
		Out->SetObjectField(TEXT("positions"), Positions);
		return WriteJson(Out, OutPath) ? 0 : 1;
	}

	struct FBox
	{
		double Left, Top, Right, Bottom;
	};

	struct FWire
	{
		double X1, Y1, X2, Y2;
		bool bExec;
	};

	double Cross(double AX, double AY, double BX, double BY, double CX, double CY)
	{
		return (BX - AX) * (CY - AY) - (BY - AY) * (CX - AX);
	}

	/** Whether two wires cross at a point inside both (wires that share an end never count). */
	bool WiresCross(const FWire& A, const FWire& B)
	{
		auto Same = [](double X1, double Y1, double X2, double Y2) { return std::fabs(X1 - X2) < 1e-6 && std::fabs(Y1 - Y2) < 1e-6; };
		if (Same(A.X1, A.Y1, B.X1, B.Y1) || Same(A.X1, A.Y1, B.X2, B.Y2) || Same(A.X2, A.Y2, B.X1, B.Y1) || Same(A.X2, A.Y2, B.X2, B.Y2)) { return false; }
		const double D1 = Cross(A.X1, A.Y1, A.X2, A.Y2, B.X1, B.Y1);
		const double D2 = Cross(A.X1, A.Y1, A.X2, A.Y2, B.X2, B.Y2);
		const double D3 = Cross(B.X1, B.Y1, B.X2, B.Y2, A.X1, A.Y1);
		const double D4 = Cross(B.X1, B.Y1, B.X2, B.Y2, A.X2, A.Y2);
		return ((D1 > 0 && D2 < 0) || (D1 < 0 && D2 > 0)) && ((D3 > 0 && D4 < 0) || (D3 < 0 && D4 > 0));
	}

	/** Pairs of items whose x ranges meet, found by a sweep over their left ends, passed to Visit. */
	template <typename FItem, typename FLeft, typename FRight, typename FVisit>
	void SweepPairs(std::vector<FItem>& Items, FLeft Left, FRight Right, FVisit Visit)
	{
		std::sort(Items.begin(), Items.end(), [&Left](const FItem& A, const FItem& B) { return Left(A) < Left(B); });
		for (size_t A = 0; A < Items.size(); ++A)
		{
			for (size_t B = A + 1; B < Items.size() && Left(Items[B]) < Right(Items[A]); ++B) { Visit(Items[A], Items[B]); }
		}
	}

	int Score(const FString& GraphPath, const FString& LayoutPath)
	{
		const TSharedPtr<FJsonObject> File = ReadJson(GraphPath);
		const TSharedPtr<FJsonObject> Layout = ReadJson(LayoutPath);
		if (!File || !Layout) { return 1; }
		const TSharedPtr<FJsonObject> Positions = Layout->GetObjectField(TEXT("positions"));
		std::vector<FBox> Boxes;
		TArray<TSharedPtr<FJsonObject>> Nodes;
		for (const TSharedPtr<FJsonValue>& Value : File->GetArrayField(TEXT("nodes")))
		{
			const TSharedPtr<FJsonObject> Node = Value->AsObject();
			const TArray<TSharedPtr<FJsonValue>>* At = nullptr;
			if (!Positions->TryGetArrayField(Node->GetStringField(TEXT("id")), At) || At->Num() != 2) { std::printf("missing\n"); return 1; }
			const double X = (*At)[0]->AsNumber();
			const double Y = (*At)[1]->AsNumber();
			Boxes.push_back({ X, Y, X + Node->GetNumberField(TEXT("width")), Y + Node->GetNumberField(TEXT("height")) });
			Nodes.Add(Node);
		}
		auto PinY = [&Nodes, &Boxes](int32 Node, const TCHAR* Side, const FString& Pin) {
			for (const TSharedPtr<FJsonValue>& Value : Nodes[Node]->GetArrayField(Side))
			{
				if (Value->AsObject()->GetStringField(TEXT("name")) == Pin) { return Boxes[Node].Top + Value->AsObject()->GetNumberField(TEXT("y")); }
			}
			return Boxes[Node].Top;
		};
		std::vector<FWire> Wires;
		for (const TSharedPtr<FJsonValue>& Value : File->GetArrayField(TEXT("edges")))
		{
			const TSharedPtr<FJsonObject> Edge = Value->AsObject();
			const int32 From = Edge->GetIntegerField(TEXT("from"));
			const int32 To = Edge->GetIntegerField(TEXT("to"));
			bool bExec = false;
			for (const TSharedPtr<FJsonValue>& Pin : Nodes[From]->GetArrayField(TEXT("outputs")))
			{
				if (Pin->AsObject()->GetStringField(TEXT("name")) == Edge->GetStringField(TEXT("fromPin"))) { bExec = Pin->AsObject()->GetBoolField(TEXT("exec")); }
			}
			Wires.push_back({ Boxes[From].Right, PinY(From, TEXT("outputs"), Edge->GetStringField(TEXT("fromPin"))),
				Boxes[To].Left, PinY(To, TEXT("inputs"), Edge->GetStringField(TEXT("toPin"))), bExec });
		}

		int64 Overlaps = 0;
		SweepPairs(Boxes, [](const FBox& Box) { return Box.Left; }, [](const FBox& Box) { return Box.Right; },
			[&Overlaps](const FBox& A, const FBox& B) { Overlaps += (A.Bottom > B.Top && A.Top < B.Bottom && A.Right > B.Left && A.Left < B.Right) ? 1 : 0; });
		int64 ExecWires = 0;
		int64 Straight = 0;
		int64 Backward = 0;
		double Length = 0.0;
		for (const FWire& Wire : Wires)
		{
			ExecWires += Wire.bExec ? 1 : 0;
			Straight += (Wire.bExec && Wire.X2 > Wire.X1 && std::fabs(Wire.Y2 - Wire.Y1) < 0.5) ? 1 : 0;
			Backward += Wire.X2 < Wire.X1 ? 1 : 0;
			Length += std::hypot(Wire.X2 - Wire.X1, Wire.Y2 - Wire.Y1);
		}
		int64 Crossings = 0;
		SweepPairs(Wires, [](const FWire& W) { return std::min(W.X1, W.X2); }, [](const FWire& W) { return std::max(W.X1, W.X2); },
			[&Crossings](const FWire& A, const FWire& B) { Crossings += WiresCross(A, B) ? 1 : 0; });
		std::printf("{\"time_ms\": %.3f, \"overlaps\": %lld, \"crossings\": %lld, \"straight_exec\": %.4f, \"backward\": %lld, \"length\": %.0f}\n",
			Layout->GetNumberField(TEXT("time_ms")), (long long)Overlaps, (long long)Crossings, ExecWires ? double(Straight) / double(ExecWires) : 1.0,
			(long long)Backward, Length);
		return 0;
	}

	FString Ratio(double Peer, double Ours, bool bFloat = false)
	{
		if (Ours == 0.0) { return Peer == 0.0 ? TEXT("=") : TEXT("n/a"); }
		return FString::Printf(bFloat ? TEXT("%.2fx") : TEXT("%.1fx"), Peer / Ours);
	}

	/** One row per size and program; every peer's row also gives its measures as a multiple of ours. */
	int PrintTable(const FString& ScoresPath)
	{
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *ScoresPath)) { return 1; }
		std::printf("%-6s %-9s %10s %9s %10s %9s %9s %12s   %s\n", "nodes", "program", "time ms", "overlaps", "crossings", "straight", "backward",
			"wire length", "vs ours: time, crossings, straight, length");
		TMap<FString, TSharedPtr<FJsonObject>> Ours;
		for (const FString& Line : Lines)
		{
			TArray<FString> Parts;
			if (Line.ParseIntoArray(Parts, TEXT("\t")) != 3) { continue; }
			TSharedPtr<FJsonObject> M;
			const bool bMeasured = FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Parts[2]), M) && M.IsValid();
			if (!bMeasured)
			{
				std::printf("%-6s %-9s %s\n", TCHAR_TO_UTF8(*Parts[0]), TCHAR_TO_UTF8(*Parts[1]), TCHAR_TO_UTF8(*Parts[2]));
				continue;
			}
			if (Parts[1] == TEXT("ours")) { Ours.Add(Parts[0], M); }
			FString Versus;
			if (const TSharedPtr<FJsonObject>* Base = Ours.Find(Parts[0]); Base && Parts[1] != TEXT("ours"))
			{
				Versus = FString::Printf(TEXT("%s slower, %s, %s, %s"), *Ratio(M->GetNumberField(TEXT("time_ms")), (*Base)->GetNumberField(TEXT("time_ms"))),
					*Ratio(M->GetNumberField(TEXT("crossings")), (*Base)->GetNumberField(TEXT("crossings")), true),
					*Ratio(M->GetNumberField(TEXT("straight_exec")), (*Base)->GetNumberField(TEXT("straight_exec")), true),
					*Ratio(M->GetNumberField(TEXT("length")), (*Base)->GetNumberField(TEXT("length")), true));
			}
			std::printf("%-6s %-9s %10.1f %9lld %10lld %8.1f%% %9lld %12.0f   %s\n", TCHAR_TO_UTF8(*Parts[0]), TCHAR_TO_UTF8(*Parts[1]), M->GetNumberField(TEXT("time_ms")),
				(long long)M->GetNumberField(TEXT("overlaps")), (long long)M->GetNumberField(TEXT("crossings")), 100.0 * M->GetNumberField(TEXT("straight_exec")),
				(long long)M->GetNumberField(TEXT("backward")), M->GetNumberField(TEXT("length")), TCHAR_TO_UTF8(*Versus));
		}
		return 0;
	}
}

int main(int Argc, char** Argv)
{
	UE::StandIn::InitializeObjectSystem();
	const std::string Mode = Argc > 1 ? Argv[1] : "";
	if (Mode == "generate" && Argc == 3) { return Generate(UTF8_TO_TCHAR(Argv[2])); }
	if (Mode == "ours" && Argc == 4) { return LayOutOurs(UTF8_TO_TCHAR(Argv[2]), UTF8_TO_TCHAR(Argv[3])); }
	if (Mode == "score" && Argc == 4) { return Score(UTF8_TO_TCHAR(Argv[2]), UTF8_TO_TCHAR(Argv[3])); }
	if (Mode == "table" && Argc == 3) { return PrintTable(UTF8_TO_TCHAR(Argv[2])); }
	std::fprintf(stderr, "usage: LayoutPeers generate DIR | ours GRAPH OUT | score GRAPH LAYOUT | table SCORES\n");
	return 2;
}
