// The object system at project scale: scanning a 20,000-asset Content/ folder into the asset registry, querying it
// by class (with subclasses), by folder (recursive), by object path and by referencer, and loading 1,000 packages
// from disk. The package files are generated in the stand-in's text form (what SavePackage writes) under a
// temporary project; every 50th asset refers to another package so the dependency graph is not empty.
#include <benchmark/benchmark.h>

#include "AssetRegistry/AssetRegistryModule.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "CoreUObject.h"
#include "Misc/FileHelper.h"
#include "HAL/FileManager.h"
#include "TestSupport.h"

#include <filesystem>

namespace
{
	constexpr int32 NumAssets = 20000;
	constexpr int32 AssetsPerFolder = 100;
	constexpr int32 NumLoads = 1000;

	const char* const Classes[] = { "/Script/Engine.StaticMesh", "/Script/Engine.Texture2D", "/Script/Engine.SkeletalMesh", "/Script/Engine.StaticMeshComponent" };

	std::string PackageName(int32 Index)
	{
		return "/Game/Folder_" + std::to_string(Index / AssetsPerFolder / 10) + "/Sub_" + std::to_string(Index / AssetsPerFolder) + "/Asset_" + std::to_string(Index);
	}

	std::string PackageText(int32 Index)
	{
		const std::string Name = "Asset_" + std::to_string(Index);
		const std::string Class = Classes[Index % 4];
		std::string Text = "StandInPackage 1\nAsset Name=\"" + Name + "\" Class=" + Class + "\nDependency /Script/Engine\n";
		const bool bRefers = Index % 50 == 3 && Index >= 50;
		if (bRefers) { Text += "Dependency " + PackageName(Index - 50 - 3) + "\n"; }
		Text += "Begin Object Class=" + Class + " Name=\"" + Name + "\" Flags=Public|Standalone|Transactional\n";
		if (Index % 4 == 3)
		{
			Text += "   RelativeLocation=(X=" + std::to_string(Index) + ".000000,Y=2.000000,Z=3.000000)\n";
			Text += "   ComponentTags=(Tag_" + std::to_string(Index) + ",Bench)\n";
			if (bRefers) { Text += "   StaticMesh=/Script/Engine.StaticMesh'" + PackageName(Index - 50 - 3) + ".Asset_" + std::to_string(Index - 50 - 3) + "'\n"; }
		}
		return Text + "End Object\n";
	}

	UE::StandIn::Test::FTempDir* Project = nullptr;

	void EnsureProject()
	{
		if (Project) { return; }
		Project = new UE::StandIn::Test::FTempDir();
		const std::string Root = Project->PathUtf8();
		UE::StandIn::Test::WriteFileBytes(Root + "/Bench.uproject", "{}");
		for (int32 Index = 0; Index < NumAssets; ++Index)
		{
			UE::StandIn::Test::WriteFileBytes(Root + "/Content" + PackageName(Index).substr(5) + ".uasset", PackageText(Index));
		}
		UE::StandIn::SetGameThreadToCurrent();
		UE::StandIn::SetProjectFile(Project->Path() / TEXT("Bench.uproject"));
		UE::StandIn::InitializeObjectSystem();
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry"));
	}

	void BM_ScanContent20k(benchmark::State& State)
	{
		EnsureProject();
		for (auto _ : State) { UE::StandIn::RescanAssetRegistry(); }
		TArray<FAssetData> All;
		IAssetRegistry::GetChecked().GetAllAssets(All);
		State.counters["assets"] = All.Num();
		State.counters["files"] = UE::StandIn::GetLastScanFileCount();
	}

	void BM_QueryClassWithSubclasses(benchmark::State& State)
	{
		EnsureProject();
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		FARFilter Filter;
		Filter.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/Engine.StreamableRenderAsset")));
		Filter.bRecursiveClasses = true;
		int32 Found = 0;
		for (auto _ : State)
		{
			TArray<FAssetData> Assets;
			Registry.GetAssets(Filter, Assets);
			Found = Assets.Num();
		}
		State.counters["found"] = Found;
	}

	void BM_QueryFolderRecursive(benchmark::State& State)
	{
		EnsureProject();
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		FARFilter Filter;
		Filter.PackagePaths.Add(FName(TEXT("/Game/Folder_7")));
		Filter.bRecursivePaths = true;
		int32 Found = 0;
		for (auto _ : State)
		{
			TArray<FAssetData> Assets;
			Registry.GetAssets(Filter, Assets);
			Found = Assets.Num();
		}
		State.counters["found"] = Found;
	}

	void BM_AssetByObjectPath(benchmark::State& State)
	{
		EnsureProject();
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		const FSoftObjectPath Path(TEXT("/Game/Folder_12/Sub_123/Asset_12345.Asset_12345"));
		for (auto _ : State) { benchmark::DoNotOptimize(Registry.GetAssetByObjectPath(Path)); }
	}

	void BM_Referencers(benchmark::State& State)
	{
		EnsureProject();
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		const FName Package(UTF8_TO_TCHAR(PackageName(100).c_str()));
		int32 Found = 0;
		for (auto _ : State)
		{
			TArray<FName> Referencers;
			Registry.GetReferencers(Package, Referencers);
			Found = Referencers.Num();
		}
		State.counters["referencers"] = Found;
	}

	void BM_Load1000Packages(benchmark::State& State)
	{
		EnsureProject();
		int32 Loaded = 0;
		for (auto _ : State)
		{
			State.PauseTiming();
			UE::StandIn::ResetObjectsForTest();
			State.ResumeTiming();
			for (int32 Index = 0; Index < NumLoads; ++Index)
			{
				const int32 Asset = Index * (NumAssets / NumLoads) + 1; // never one that refers to another package
				const FString Path = FString(UTF8_TO_TCHAR(PackageName(Asset).c_str())) + FString::Printf(TEXT(".Asset_%d"), Asset);
				if (StaticLoadObject(UObject::StaticClass(), nullptr, *Path)) { ++Loaded; }
			}
		}
		State.counters["packages_loaded_per_iteration"] = benchmark::Counter((double)UE::StandIn::GetPackageLoadCount());
		State.counters["load_failures"] = (double)(NumLoads * State.iterations() - Loaded);
	}
}

BENCHMARK(BM_ScanContent20k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QueryClassWithSubclasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFolderRecursive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetByObjectPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Referencers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load1000Packages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	delete Project;
	return 0;
}
