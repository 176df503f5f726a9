// Saving a large Blueprint's package: the text the package writer makes and the whole save (pre-save, text, file),
// on compiled Actor Blueprints of 100, 500 and 2,000 Print String calls in execution chains of ten, as the tools
// save after every change. The writer as it was before it was made fast (Tests/PackageCheck) runs side by side in the
// same process as the reference; both must write the same bytes (checked before anything is timed).
#include <benchmark/benchmark.h>

#include "PrintStringBlueprints.h"
#include "ReferencePackageWriter.h"
#include "ObjectRegistry.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "HAL/FileManager.h"
#include "UObject/ObjectSaveContext.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/SavePackage.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>

namespace
{
	/** A compiled Print String Blueprint of each size, made once, and a folder to save into. */
	struct FBenchWorld
	{
		UE::StandIn::Test::FTempDir Folder;
		std::map<int64_t, UBlueprint*> Blueprints;

		UBlueprint* Blueprint(int64_t NodeCount)
		{
			UBlueprint*& Found = Blueprints[NodeCount];
			if (Found) { return Found; }
			UE::StandIn::InitializeObjectSystem();
			Found = OrvaneBench::MakePrintStringBlueprint(FString::Printf(TEXT("BP_Prints%lld"), (long long)NodeCount), (int32)NodeCount, 10);
			FCompilerResultsLog Log;
			FKismetEditorUtilities::CompileBlueprint(Found, EBlueprintCompileOptions::None, &Log);
			CheckSameText(Found->GetOutermost());
			return Found;
		}

		/** Both writers give the same file, so the figures compare the same work. */
		static void CheckSameText(UPackage* Package)
		{
			UE::CoreUObject::Private::FPackageTextParts Fast;
			std::string Slow;
			FString Error;
			if (!UE::CoreUObject::Private::WritePackageText(Package, Fast, Error) || !ReferencePackageText::WritePackageBytes(Package, Slow, Error))
			{
				std::fprintf(stderr, "%s was not written: %s\n", TCHAR_TO_UTF8(*Package->GetName()), TCHAR_TO_UTF8(*Error));
				std::exit(1);
			}
			std::string FastBytes(reinterpret_cast<const char*>(Fast.Header.GetData()), (size_t)Fast.Header.Num());
			FastBytes.append(reinterpret_cast<const char*>(Fast.Body.GetData()), (size_t)Fast.Body.Num());
			if (FastBytes != Slow)
			{
				std::fprintf(stderr, "the writers differ on %s (%zu and %zu bytes)\n", TCHAR_TO_UTF8(*Package->GetName()), FastBytes.size(), Slow.size());
				std::exit(1);
			}
		}
	};

	FBenchWorld& World()
	{
		static FBenchWorld Instance;
		return Instance;
	}

	void ReportSize(benchmark::State& State, int32 Bytes)
	{
		State.counters["nodes"] = (double)State.range(0);
		State.counters["file_mb"] = (double)Bytes / (1024.0 * 1024.0);
	}

	void BM_WritePackageText(benchmark::State& State)
	{
		UPackage* Package = World().Blueprint(State.range(0))->GetOutermost();
		UE::CoreUObject::Private::FPackageTextParts Parts;
		FString Error;
		for (auto _ : State)
		{
			UE::CoreUObject::Private::WritePackageText(Package, Parts, Error);
			benchmark::DoNotOptimize(Parts.Body.Num());
		}
		ReportSize(State, Parts.Header.Num() + Parts.Body.Num());
	}

	void BM_WritePackageTextReference(benchmark::State& State)
	{
		UPackage* Package = World().Blueprint(State.range(0))->GetOutermost();
		FString PackageText, Error;
		for (auto _ : State)
		{
			ReferencePackageText::FPackageWriter Writer(Package);
			Writer.Write(PackageText, Error);
			benchmark::DoNotOptimize(PackageText.Len());
		}
		ReportSize(State, FTCHARToUTF8(*PackageText, PackageText.Len()).Length());
	}

	FString TargetFile(UPackage* Package)
	{
		return FPaths::Combine(World().Folder.Path(), FPackageName::GetShortName(Package->GetName()) + TEXT(".uasset"));
	}

	/** The whole save as the tools call it: pre-save, the text, the file written beside the target and moved over it. */
	void BM_SavePackage(benchmark::State& State)
	{
		UBlueprint* Blueprint = World().Blueprint(State.range(0));
		UPackage* Package = Blueprint->GetOutermost();
		const FString Filename = TargetFile(Package);
		FSavePackageArgs Args;
		for (auto _ : State)
		{
			Package->SetDirtyFlag(true);
			if (!UPackage::SavePackage(Package, Blueprint, *Filename, Args)) { State.SkipWithError("the save failed"); return; }
		}
		State.counters["nodes"] = (double)State.range(0);
	}

	/** The save's steps as they were (UPackage::Save before the writer was made fast), with the reference writer;
	 *  not inlined, so that an instruction count (valgrind --tool=callgrind) can tell it from the save of now. */
	[[gnu::noinline]] bool SaveWithReferenceWriter(UPackage* Package, const FString& Filename)
	{
		FObjectSaveContextData Context;
		Context.TargetFilename = Filename;
		TArray<UObject*> Objects;
		GetObjectsWithOuter(Package, Objects, true, RF_Transient);
		for (UObject* Object : Objects) { Object->PreSave(FObjectPreSaveContext(Context)); }
		FString PackageText, Error;
		ReferencePackageText::FPackageWriter Writer(Package);
		const FString Temporary = Filename + TEXT(".saving");
		return Writer.Write(PackageText, Error) && FFileHelper::SaveStringToFile(PackageText, *Temporary, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
			&& IFileManager::Get().Move(*Filename, *Temporary, true, true);
	}

	void BM_SavePackageReference(benchmark::State& State)
	{
		UPackage* Package = World().Blueprint(State.range(0))->GetOutermost();
		const FString Filename = TargetFile(Package);
		for (auto _ : State)
		{
			if (!SaveWithReferenceWriter(Package, Filename)) { State.SkipWithError("the save failed"); return; }
		}
		State.counters["nodes"] = (double)State.range(0);
	}
}

BENCHMARK(BM_SavePackage)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePackageReference)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackageText)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackageTextReference)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	// The host's allocator settings (EditorHost's main): large blocks are kept for the next save, as there.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
