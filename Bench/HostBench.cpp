// The real EditorHost, started as `./orvane serve` starts it and called over HTTP (the end-to-end harness):
// - cold start to the first answered /api/v1/status, on the demo project and on a generated project of 2,000 assets;
// - describe_graph and export_t3d round trips on a Blueprint of 500 nodes, with p50 and p99 over 200 calls.
#include "EndToEndSupport.h"

#include <benchmark/benchmark.h>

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

	/** NodeCount Print String calls in one execution chain, as editor text. */
	std::string ChainText(int NodeCount)
	{
		std::string Text;
		auto NodeName = [](int Index) { return "K2Node_CallFunction_" + std::to_string(Index); };
		for (int Index = 0; Index < NodeCount; ++Index)
		{
			const std::string In = Index > 0 ? "LinkedTo=(" + NodeName(Index - 1) + " " + Hex32(2, Index - 1) + ",)," : "";
			const std::string Out = Index + 1 < NodeCount ? "LinkedTo=(" + NodeName(Index + 1) + " " + Hex32(1, Index + 1) + ",)," : "";
			Text += "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"" + NodeName(Index) + "\"\n"
				"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
				"   NodePosX=" + std::to_string(Index * 300) + "\n"
				"   NodeGuid=" + Hex32(0, Index) + "\n"
				"   CustomProperties Pin (PinId=" + Hex32(1, Index) + ",PinName=\"execute\",PinType.PinCategory=\"exec\"," + In + ")\n"
				"   CustomProperties Pin (PinId=" + Hex32(2, Index) + ",PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\"," + Out + ")\n"
				"   CustomProperties Pin (PinId=" + Hex32(3, Index) + ",PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Step " + std::to_string(Index) + "\",)\n"
				"End Object\n";
		}
		return Text;
	}

	/** One host with a 500-node Blueprint, shared by the round-trip cases. */
	FEditorHostProcess& HostWithLargeBlueprint()
	{
		static std::unique_ptr<FEditorHostProcess> Host;
		if (!Host)
		{
			Host = std::make_unique<FEditorHostProcess>();
			if (!Host->Start()) { std::fprintf(stderr, "the host did not serve\n%s", Host->Output().c_str()); std::exit(1); }
			Host->Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Large","path":"/Game/Bench","parent_class":"Actor"})");
			const FAnswer Import = Host->Call("inject_t3d", R"({"blueprint":"/Game/Bench/BP_Large","t3d":)" + Quote(ChainText(500)) + "}");
			if (Import.Num("nodes_imported") != 500) { std::fprintf(stderr, "the 500-node Blueprint was not made: %s\n", Import.Body.substr(0, 2000).c_str()); std::exit(1); }
		}
		return *Host;
	}

	/** Each iteration is one call; p50 and p99 of the call times are reported in microseconds. */
	void RoundTrips(benchmark::State& State, const char* Route)
	{
		FEditorHostProcess& Host = HostWithLargeBlueprint();
		std::vector<double> Micros;
		for (auto _ : State)
		{
			const auto Start = FClock::now();
			const FAnswer Answer = Host.Call(Route, R"({"blueprint":"/Game/Bench/BP_Large"})");
			Micros.push_back(std::chrono::duration<double, std::micro>(FClock::now() - Start).count());
			if (!Answer.Ok()) { State.SkipWithError(Answer.Body.substr(0, 500).c_str()); return; }
			benchmark::DoNotOptimize(Answer.Body.size());
		}
		std::sort(Micros.begin(), Micros.end());
		State.counters["p50_us"] = Micros[Micros.size() / 2];
		State.counters["p99_us"] = Micros[std::min(Micros.size() - 1, Micros.size() * 99 / 100)];
	}

	void BM_DescribeGraph500Nodes(benchmark::State& State) { RoundTrips(State, "describe_graph"); }
	void BM_ExportT3D500Nodes(benchmark::State& State) { RoundTrips(State, "export_t3d"); }
}

BENCHMARK(BM_ColdStartDemoProject)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdStartGeneratedProject)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DescribeGraph500Nodes)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ExportT3D500Nodes)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
