// The real EditorHost, started as `./orvane serve` starts it and called over HTTP (the end-to-end harness):
// - cold start to the first answered /api/v1/status, on the demo project and on a generated project of 2,000 assets;
// - describe_graph round trips on a Blueprint of 500 nodes, and export_t3d round trips on 100, 500 and 2,000 nodes
//   (Print String calls with all their pins, in execution chains of ten), with p50 and p99 of the call times.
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

	/** One host with a Blueprint of Print String calls in chains of ten for each size, shared by the round-trip cases. */
	FEditorHostProcess& HostWithLargeBlueprints()
	{
		static std::unique_ptr<FEditorHostProcess> Host;
		if (Host) { return *Host; }
		Host = std::make_unique<FEditorHostProcess>();
		if (!Host->Start()) { std::fprintf(stderr, "the host did not serve\n%s", Host->Output().c_str()); std::exit(1); }
		for (const int NodeCount : { 100, 500, 2000 })
		{
			const std::string Name = "BP_Prints" + std::to_string(NodeCount);
			Host->Call("create_asset", R"({"asset_type":"Blueprint","name":")" + Name + R"(","path":"/Game/Bench","parent_class":"Actor"})");
			// Requests are capped at 1 MiB: the nodes go in whole chains, a few hundred at a time.
			for (int Begin = 0; Begin < NodeCount; Begin += 250)
			{
				const int End = std::min(NodeCount, Begin + 250);
				const FAnswer Import = Host->Call("inject_t3d", R"({"blueprint":"/Game/Bench/)" + Name + R"(","t3d":)" + Quote(ChainText(Begin, End)) + "}");
				if (Import.Num("nodes_imported") != End - Begin) { std::fprintf(stderr, "%s was not made: %s\n", Name.c_str(), Import.Body.substr(0, 2000).c_str()); std::exit(1); }
			}
		}
		return *Host;
	}

	/**
	 * Each iteration is one call, timed from the request to the last byte of the answer (a client reading the whole
	 * answer, as curl does; the answer is read as JSON once, outside the timing); p50 and p99 of the call times are
	 * reported in microseconds.
	 */
	void RoundTrips(benchmark::State& State, const char* Route)
	{
		FEditorHostProcess& Host = HostWithLargeBlueprints();
		const std::string Body = R"({"blueprint":"/Game/Bench/BP_Prints)" + std::to_string(State.range(0)) + R"("})";
		const FAnswer Checked = Host.Call(Route, Body);
		if (!Checked.Ok()) { State.SkipWithError(Checked.Body.substr(0, 500).c_str()); return; }
		httplib::Client Client("127.0.0.1", Host.Port());
		Client.set_read_timeout(60, 0);
		const httplib::Headers Headers { { "X-Orvane-Token", Host.LaunchToken() } };
		const std::string Path = std::string("/api/v1/") + Route;
		std::vector<double> Micros;
		for (auto _ : State)
		{
			const auto Start = FClock::now();
			const httplib::Result Answer = Client.Post(Path, Headers, Body, "application/json");
			Micros.push_back(std::chrono::duration<double, std::micro>(FClock::now() - Start).count());
			if (!Answer || Answer->status != 200 || Answer->body.rfind("{\n\t\"success\": true", 0) != 0) { State.SkipWithError("the call failed"); return; }
			benchmark::DoNotOptimize(Answer->body.size());
		}
		std::sort(Micros.begin(), Micros.end());
		State.counters["p50_us"] = Micros[Micros.size() / 2];
		State.counters["p99_us"] = Micros[std::min(Micros.size() - 1, Micros.size() * 99 / 100)];
	}

	void BM_DescribeGraph(benchmark::State& State) { RoundTrips(State, "describe_graph"); }
	void BM_ExportT3D(benchmark::State& State) { RoundTrips(State, "export_t3d"); }
}

BENCHMARK(BM_ColdStartDemoProject)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdStartGeneratedProject)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DescribeGraph)->Arg(500)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Goal: under 50 ms a call at 2,000 nodes (the whole round trip, reply read by the client).
BENCHMARK(BM_ExportT3D)->Arg(100)->Arg(500)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ExportT3D)->Arg(2000)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
