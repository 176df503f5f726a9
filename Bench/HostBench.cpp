// The real EditorHost, started as `./orvane serve` starts it and called over HTTP (the end-to-end harness):
// - cold start to the first answered /api/v1/status, on the demo project and on a generated project of 2,000 assets;
// - describe_graph round trips on a Blueprint of 500 nodes, and export_t3d round trips on 100, 500 and 2,000 nodes
//   (Print String calls with all their pins, in execution chains of ten), with p50 and p99 of the call times;
// - the writing routes on the same Blueprints: layout_graph of a laid-out graph and inject_t3d of 100 nodes, each with
//   the tools' auto-save on (the user's view) beside off, and manage_asset's save alone;
// - the host's memory over 1,000 single-variable writes on a Blueprint of 1,800 variables.
#include "EndToEndSupport.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace EndToEnd;
namespace fs = std::filesystem;

namespace
{
	using FClock = std::chrono::steady_clock;

	std::string ReadAll(const fs::path& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		std::ostringstream Out;
		Out << In.rdbuf();
		return Out.str();
	}

	std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To)
	{
		for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size())) { Text.replace(At, From.size(), To); }
		return Text;
	}

	/** AssetCount packages under Content/Generated: copies of the demo project's Blueprints, enums and materials,
	 *  each renamed to its own package. */
	void GenerateAssets(const FEditorHostProcess& Host, int AssetCount)
	{
		const fs::path Content = fs::path(Host.ProjectDir()) / "Content";
		const struct { const char* File; const char* Name; } Templates[] = {
			{ "Blueprints/BP_Door.uasset", "BP_Door" }, { "Data/E_LampMode.uasset", "E_LampMode" }, { "Materials/M_Glow.uasset", "M_Glow" },
		};
		std::vector<std::string> Texts;
		for (const auto& Template : Templates) { Texts.push_back(ReadAll(Content / Template.File)); }
		fs::create_directories(Content / "Generated");
		for (int Index = 0; Index < AssetCount; ++Index)
		{
			const size_t Kind = Index % Texts.size();
			const std::string Name = std::string(Templates[Kind].Name) + "_" + std::to_string(Index);
			std::string Text = ReplaceAll(Texts[Kind], Templates[Kind].Name, Name);
			Text = ReplaceAll(ReplaceAll(ReplaceAll(Text, "/Game/Blueprints/" + Name, "/Game/Generated/" + Name), "/Game/Data/" + Name, "/Game/Generated/" + Name),
				"/Game/Materials/" + Name, "/Game/Generated/" + Name);
			std::ofstream(Content / "Generated" / (Name + ".uasset"), std::ios::binary) << Text;
		}
	}

	void ColdStart(benchmark::State& State, int GeneratedAssets)
	{
		for (auto _ : State)
		{
			State.PauseTiming();
			FEditorHostProcess Host;
			if (GeneratedAssets > 0) { GenerateAssets(Host, GeneratedAssets); }
			State.ResumeTiming();
			if (!Host.Start()) { State.SkipWithError("the host did not serve"); return; }
			State.PauseTiming();
			Host.Stop();
			State.ResumeTiming();
		}
	}

	void BM_ColdStartDemoProject(benchmark::State& State) { ColdStart(State, 0); }
	void BM_ColdStartGeneratedProject(benchmark::State& State) { ColdStart(State, (int)State.range(0)); }

	std::string Hex32(unsigned Kind, unsigned Index)
	{
		char Buffer[33];
		std::snprintf(Buffer, sizeof(Buffer), "%08X%08X%08X%08X", Kind, Index, 0xB00C5EEDu, Index * 2654435761u);
		return Buffer;
	}

	/** One default pin of Print String: its id and the fields the editor gives it. */
	std::string PinLine(unsigned Kind, int Index, const std::string& Fields)
	{
		return "   CustomProperties Pin (PinId=" + Hex32(Kind, Index) + "," + Fields + ",)\n";
	}

	std::string NodeName(int Index) { return "K2Node_CallFunction_" + std::to_string(Index); }

	/** Print String calls Begin to End as editor text, with every default pin, in execution chains of ten. */
	std::string ChainText(int Begin, int End)
	{
		const std::string ObjectType = "PinType.PinCategory=\"object\",PinType.PinSubCategoryObject=\"/Script/CoreUObject.Class'";
		std::string Text;
		for (int Index = Begin; Index < End; ++Index)
		{
			const bool bFirstOfChain = Index % 10 == 0;
			const bool bLastOfChain = Index % 10 == 9;
			const std::string In = bFirstOfChain ? "" : ",LinkedTo=(" + NodeName(Index - 1) + " " + Hex32(2, Index - 1) + ",)";
			const std::string Out = bLastOfChain ? "" : ",LinkedTo=(" + NodeName(Index + 1) + " " + Hex32(1, Index + 1) + ",)";
			Text += "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"" + NodeName(Index) + "\"\n"
				"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
				"   NodePosX=" + std::to_string(Index % 10 * 300) + "\n"
				"   NodePosY=" + std::to_string(Index / 10 * 200) + "\n"
				"   NodeGuid=" + Hex32(0, Index) + "\n"
				+ PinLine(1, Index, "PinName=\"execute\",PinType.PinCategory=\"exec\"" + In)
				+ PinLine(2, Index, "PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\"" + Out)
				+ PinLine(3, Index, "PinName=\"self\",PinFriendlyName=NSLOCTEXT(\"K2Node\", \"Target\", \"Target\")," + ObjectType
					+ "/Script/Engine.KismetSystemLibrary'\",DefaultObject=\"/Script/Engine.Default__KismetSystemLibrary\",bHidden=True")
				+ PinLine(4, Index, "PinName=\"WorldContextObject\"," + ObjectType + "/Script/CoreUObject.Object'\",bHidden=True")
				+ PinLine(5, Index, "PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Step " + std::to_string(Index) + "\",AutogeneratedDefaultValue=\"Hello\"")
				+ PinLine(6, Index, "PinName=\"bPrintToScreen\",PinType.PinCategory=\"bool\",DefaultValue=\"true\",AutogeneratedDefaultValue=\"true\"")
				+ PinLine(7, Index, "PinName=\"bPrintToLog\",PinType.PinCategory=\"bool\",DefaultValue=\"true\",AutogeneratedDefaultValue=\"true\"")
				+ PinLine(8, Index, "PinName=\"TextColor\",PinType.PinCategory=\"struct\",PinType.PinSubCategoryObject=\"/Script/CoreUObject.ScriptStruct'/Script/CoreUObject.LinearColor'\","
					"DefaultValue=\"(R=0.000000,G=0.660000,B=1.000000,A=1.000000)\",AutogeneratedDefaultValue=\"(R=0.000000,G=0.660000,B=1.000000,A=1.000000)\"")
				+ PinLine(9, Index, "PinName=\"Duration\",PinType.PinCategory=\"real\",PinType.PinSubCategory=\"float\",DefaultValue=\"2.000000\",AutogeneratedDefaultValue=\"2.000000\"")
				+ PinLine(10, Index, "PinName=\"Key\",PinType.PinCategory=\"name\",DefaultValue=\"None\",AutogeneratedDefaultValue=\"None\"")
				+ "End Object\n";
		}
		return Text;
	}

	std::string BlueprintPath(const char* Kind, int NodeCount) { return std::string("/Game/Bench/BP_") + Kind + std::to_string(NodeCount); }

	/** Makes the Blueprint with Print String calls Begin to End: a request holds at most 1 MiB, so a few hundred at a time. */
	void InjectChains(FEditorHostProcess& Host, const std::string& Blueprint, int Begin, int End)
	{
		for (int First = Begin; First < End; First += 250)
		{
			const int Last = std::min(End, First + 250);
			const FAnswer Import = Host.Call("inject_t3d", R"({"blueprint":")" + Blueprint + R"(","t3d":)" + Quote(ChainText(First, Last)) + "}");
			if (Import.Num("nodes_imported") != Last - First) { std::fprintf(stderr, "%s was not made: %s\n", Blueprint.c_str(), Import.Body.substr(0, 2000).c_str()); std::exit(1); }
		}
	}

	void CreateBlueprint(FEditorHostProcess& Host, const std::string& Path)
	{
		const size_t Slash = Path.rfind('/');
		Host.Call("create_asset", R"({"asset_type":"Blueprint","name":")" + Path.substr(Slash + 1) + R"(","path":")" + Path.substr(0, Slash) + R"(","parent_class":"Actor"})");
	}

	constexpr int NodeCounts[] = { 100, 500, 2000 };
	/** The nodes that inject_t3d adds to its Blueprint in each call, and takes out again between calls. */
	constexpr int InjectedNodes = 100;

	/**
	 * A host started as `./orvane serve` starts it, with auto-save on (the tools save after every change, as users
	 * run it) or off (ORVANEAI_EVAL_ALLOW=1). For each size it has a Blueprint of Print String calls in chains of
	 * ten (BP_Prints<N>, laid out once so that a layout moves nothing) and one with all but the injected nodes
	 * (BP_Inject<N>).
	 */
	FEditorHostProcess& HostWithLargeBlueprints(bool bAutoSave)
	{
		static std::unique_ptr<FEditorHostProcess> Hosts[2];
		std::unique_ptr<FEditorHostProcess>& Host = Hosts[bAutoSave ? 1 : 0];
		if (Host) { return *Host; }
		Host = std::make_unique<FEditorHostProcess>();
		if (!bAutoSave) { Host->SetEnvironment("ORVANEAI_EVAL_ALLOW", "1"); }
		if (!Host->Start()) { std::fprintf(stderr, "the host did not serve\n%s", Host->Output().c_str()); std::exit(1); }
		for (const int NodeCount : NodeCounts)
		{
			const std::string Prints = BlueprintPath("Prints", NodeCount);
			CreateBlueprint(*Host, Prints);
			InjectChains(*Host, Prints, 0, NodeCount);
			const FAnswer Laid = Host->Call("layout_graph", R"({"blueprint":")" + Prints + R"("})");
			if (!Laid.Ok()) { std::fprintf(stderr, "%s was not laid out: %s\n", Prints.c_str(), Laid.Body.substr(0, 2000).c_str()); std::exit(1); }
			const std::string Inject = BlueprintPath("Inject", NodeCount);
			CreateBlueprint(*Host, Inject);
			InjectChains(*Host, Inject, 0, NodeCount - InjectedNodes);
		}
		return *Host;
	}

	void Label(benchmark::State& State, bool bAutoSave) { State.SetLabel(bAutoSave ? "auto-save on" : "auto-save off"); }

	/** p50 and p99 of the call times, in microseconds. */
	void ReportPercentiles(benchmark::State& State, std::vector<double>& Micros)
	{
		if (Micros.empty()) { return; }
		std::sort(Micros.begin(), Micros.end());
		State.counters["p50_us"] = Micros[Micros.size() / 2];
		State.counters["p99_us"] = Micros[std::min(Micros.size() - 1, Micros.size() * 99 / 100)];
	}

	/** One call on a kept connection, timed from the request to the last byte of the answer (a client reading the
	 *  whole answer, as curl does); false when it failed. */
	class FTimedClient
	{
	public:
		explicit FTimedClient(const FEditorHostProcess& Host) : Client("127.0.0.1", Host.Port()), Headers{ { "X-Orvane-Token", Host.LaunchToken() } }
		{
			Client.set_read_timeout(120, 0);
		}

		bool Call(const std::string& Route, const std::string& Body, std::vector<double>& Micros, std::string* OutAnswer = nullptr)
		{
			const auto Start = FClock::now();
			const httplib::Result Answer = Client.Post("/api/v1/" + Route, Headers, Body, "application/json");
			Micros.push_back(std::chrono::duration<double, std::micro>(FClock::now() - Start).count());
			if (!Answer || Answer->status != 200 || Answer->body.rfind("{\n\t\"success\": true", 0) != 0) { return false; }
			if (OutAnswer) { *OutAnswer = Answer->body; }
			return true;
		}

	private:
		httplib::Client Client;
		httplib::Headers Headers;
	};

	/** Each iteration is one call of Route on BP_Prints<N> (the answer is read as JSON once, outside the timing). */
	void RoundTrips(benchmark::State& State, const char* Route)
	{
		const bool bAutoSave = State.range(1) != 0;
		FEditorHostProcess& Host = HostWithLargeBlueprints(bAutoSave);
		const std::string Body = R"({"blueprint":")" + BlueprintPath("Prints", (int)State.range(0)) + R"("})";
		const FAnswer Checked = Host.Call(Route, Body);
		if (!Checked.Ok()) { State.SkipWithError(Checked.Body.substr(0, 500).c_str()); return; }
		FTimedClient Client(Host);
		std::vector<double> Micros;
		for (auto _ : State)
		{
			if (!Client.Call(Route, Body, Micros)) { State.SkipWithError("the call failed"); return; }
		}
		Label(State, bAutoSave);
		ReportPercentiles(State, Micros);
	}

	void BM_DescribeGraph(benchmark::State& State) { RoundTrips(State, "describe_graph"); }
	void BM_ExportT3D(benchmark::State& State) { RoundTrips(State, "export_t3d"); }
	/** A Blueprint laid out already: nothing moves, the layout's own cost and what the tool does after it. */
	void BM_LayoutGraph(benchmark::State& State) { RoundTrips(State, "layout_graph"); }

	/** The save alone, as a user's save of the Blueprint calls it. */
	void BM_SaveAsset(benchmark::State& State)
	{
		FEditorHostProcess& Host = HostWithLargeBlueprints(true);
		const std::string Body = R"({"action":"save","asset_path":")" + BlueprintPath("Prints", (int)State.range(0)) + R"("})";
		FTimedClient Client(Host);
		std::vector<double> Micros;
		for (auto _ : State)
		{
			if (!Client.Call("manage_asset", Body, Micros)) { State.SkipWithError("the save failed"); return; }
		}
		ReportPercentiles(State, Micros);
	}

	/** The names of the nodes an inject_t3d answer lists. */
	std::vector<std::string> ImportedNames(const std::string& Answer)
	{
		rapidjson::Document Json;
		Json.Parse(Answer.c_str(), Answer.size());
		std::vector<std::string> Names;
		if (!Json.IsObject() || !Json.HasMember("data") || !Json["data"].HasMember("imported_nodes")) { return Names; }
		for (const rapidjson::Value& Node : Json["data"]["imported_nodes"].GetArray()) { Names.push_back(Node["name"].GetString()); }
		return Names;
	}

	/**
	 * 100 Print String calls (ten chains) written into BP_Inject<N>, which holds N - 100 of them; between calls the
	 * written nodes are deleted again (not timed), so every call writes into the same Blueprint.
	 */
	void BM_InjectT3D(benchmark::State& State)
	{
		const bool bAutoSave = State.range(1) != 0;
		const int NodeCount = (int)State.range(0);
		FEditorHostProcess& Host = HostWithLargeBlueprints(bAutoSave);
		const std::string Blueprint = BlueprintPath("Inject", NodeCount);
		const std::string Body = R"({"blueprint":")" + Blueprint + R"(","t3d":)" + Quote(ChainText(NodeCount - InjectedNodes, NodeCount)) + "}";
		FTimedClient Client(Host);
		std::vector<double> Micros;
		for (auto _ : State)
		{
			std::string Answer;
			if (!Client.Call("inject_t3d", Body, Micros, &Answer)) { State.SkipWithError("the import failed"); return; }
			State.PauseTiming();
			std::string Deletes;
			for (const std::string& Name : ImportedNames(Answer)) { Deletes += std::string(Deletes.empty() ? "" : ",") + R"({"action":"delete_node","node":")" + Name + R"("})"; }
			const FAnswer Deleted = Host.Call("edit_graph", R"({"blueprint":")" + Blueprint + R"(","operations":[)" + Deletes + "]}");
			if (!Deleted.Ok()) { State.SkipWithError(Deleted.Body.substr(0, 500).c_str()); return; }
			State.ResumeTiming();
		}
		Label(State, bAutoSave);
		ReportPercentiles(State, Micros);
	}

	long ResidentKilobytes(int Pid)
	{
		std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
		std::string Line;
		while (std::getline(Status, Line)) { if (Line.rfind("VmRSS:", 0) == 0) { return std::stol(Line.substr(6)); } }
		return -1;
	}

	/**
	 * The host's resident memory over 1,000 single-variable writes (a category changed, one variable a call) on a
	 * Blueprint of 1,800 variables, auto-save on: each write compiles the Blueprint, so each makes a new class and
	 * retires the previous one. Measured after 100 writes (the undo buffer and the allocator warmed up) and then
	 * every 100 writes; "growth_kb_per_write" is the slope from write 100 to write 1,000 (flat: about 0).
	 */
	void BM_VariableWritesMemory(benchmark::State& State)
	{
		constexpr int Variables = 1800;
		constexpr int Writes = 1000;
		constexpr int WarmUp = 100;
		for (auto _ : State)
		{
			FEditorHostProcess Host;
			if (!Host.Start()) { State.SkipWithError("the host did not serve"); return; }
			const std::string Blueprint = "/Game/Bench/BP_Variables";
			CreateBlueprint(Host, Blueprint);
			for (int First = 0; First < Variables; First += 200)
			{
				std::string Operations;
				for (int Index = First; Index < First + 200; ++Index)
				{
					Operations += std::string(Operations.empty() ? "" : ",") + R"({"action":"add_variable","name":"Var)" + std::to_string(Index) + R"(","type":"float","default_value":"1.5"})";
				}
				if (!Host.Call("manage_blueprint", R"({"blueprint":")" + Blueprint + R"(","operations":[)" + Operations + "]}").Ok()) { State.SkipWithError("variables not added"); return; }
			}
			FTimedClient Client(Host);
			std::vector<double> Micros;
			std::vector<long> Resident;
			for (int Write = 1; Write <= Writes; ++Write)
			{
				const std::string Body = R"({"blueprint":")" + Blueprint + R"(","operations":[{"action":"set_variable_property","name":"Var)" + std::to_string(Write % Variables)
					+ R"(","property":"category","value":"Group )" + std::to_string(Write % 7) + R"("}]})";
				if (!Client.Call("manage_blueprint", Body, Micros)) { State.SkipWithError("a write failed"); return; }
				if (Write % 100 == 0) { Resident.push_back(ResidentKilobytes(Host.ProcessId())); }
			}
			const double Start = (double)Resident[WarmUp / 100 - 1];
			const double End = (double)Resident.back();
			State.counters["rss_mb_at_100"] = Start / 1024.0;
			State.counters["rss_mb_at_1000"] = End / 1024.0;
			State.counters["rss_mb_peak"] = (double)*std::max_element(Resident.begin(), Resident.end()) / 1024.0;
			State.counters["growth_kb_per_write"] = (End - Start) / (double)(Writes - WarmUp);
			ReportPercentiles(State, Micros);
			std::string Samples;
			for (const long Kilobytes : Resident) { Samples += std::to_string(Kilobytes / 1024) + " "; }
			std::fprintf(stderr, "resident MB every 100 writes: %s\n", Samples.c_str());
		}
	}

	void BothSavingModes(benchmark::internal::Benchmark* Bench, std::initializer_list<int> Sizes)
	{
		for (const int Size : Sizes) { Bench->Args({ Size, 1 })->Args({ Size, 0 }); }
	}
}

BENCHMARK(BM_ColdStartDemoProject)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdStartGeneratedProject)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DescribeGraph)->Apply([](benchmark::internal::Benchmark* B) { BothSavingModes(B, { 500 }); })->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Goal: under 50 ms a call at 2,000 nodes (the whole round trip, reply read by the client).
BENCHMARK(BM_ExportT3D)->Apply([](benchmark::internal::Benchmark* B) { BothSavingModes(B, { 100, 500 }); })->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ExportT3D)->Apply([](benchmark::internal::Benchmark* B) { BothSavingModes(B, { 2000 }); })->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Goal for the writing routes: with auto-save on, within twice the time of the same call with it off.
BENCHMARK(BM_LayoutGraph)->Apply([](benchmark::internal::Benchmark* B) { BothSavingModes(B, { 100, 500, 2000 }); })->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InjectT3D)->Apply([](benchmark::internal::Benchmark* B) { BothSavingModes(B, { 100, 500, 2000 }); })->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveAsset)->Arg(100)->Arg(500)->Arg(2000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
// Goal: flat (the classes a compile retires are freed once nothing, the undo buffer included, refers to them).
BENCHMARK(BM_VariableWritesMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
