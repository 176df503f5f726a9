// Arbitrary bytes -> the tool server's request path: the first byte picks a tool family, the rest is the request
// body. The body goes through the checks every tool route makes (parse, name and batch bounds) and, when it passes
// them, through that family's handler against an in-memory Blueprint, as the route would run it. Every handler must
// answer exactly once with a JSON envelope, whatever the body.
// Seeds: corpus/ToolRequestFuzz, one body of each family.
#include "FuzzText.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Module/OrvaneAIModule.h"
#include "ToolServer/OrvaneAIRequestLimits.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "UObject/Package.h"
#include "Misc/Paths.h"
#include "HAL/PlatformMisc.h"

#include <cstdlib>
#include <filesystem>

namespace
{
	using M = FOrvaneAIModule;
	const M::FToolHandler Handlers[] = {
		&M::HandleDescribeGraph, &M::HandleManageBlueprint, &M::HandleManageComponents, &M::HandleEditGraph,
		&M::HandleEditMaterial, &M::HandleEditWidget, &M::HandleManageAnimation, &M::HandleSearchAssets,
	};

	M& Module()
	{
		static M* Instance = []
		{
			setenv("ORVANEAI_EVAL_ALLOW", "1", 1); // no auto-save: the fuzzer's changes stay in memory
			const std::filesystem::path Project = std::filesystem::temp_directory_path() / "orvane-fuzz-project";
			std::filesystem::create_directories(Project);
			UE::StandIn::InitializeObjectSystem();
			UE::StandIn::SetProjectFile(FString(UTF8_TO_TCHAR((Project / "Fuzz.uproject").string().c_str())));
			UPackage* Package = CreatePackage(TEXT("/Game/Fuzz/BP_Fuzz"));
			FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(TEXT("BP_Fuzz")),
				BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
			return new M();
		}();
		return *Instance;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size == 0) { return 0; }
	M& Tools = Module();
	FHttpServerRequest Request;
	Request.Verb = EHttpServerRequestVerbs::VERB_POST;
	Request.Body.Append(Data + 1, (int32)Size - 1);
	// The server's own check of every tool request, as the route wrapper makes it.
	const TSharedPtr<FJsonObject> Body = M::ParseRequestBody(Request);
	if (Body.IsValid() && !OrvaneAIRequestLimits::CheckRequestBody(*Body).bValid) { return 0; }
	int32 Answers = 0;
	const M::FToolHandler Handler = Handlers[Data[0] % UE_ARRAY_COUNT(Handlers)];
	const bool bTaken = (Tools.*Handler)(Request, [&Answers](TUniquePtr<FHttpServerResponse>&& Response)
	{
		++Answers;
		OrvaneFuzz::Require(Response.IsValid() && Response->Body.Num() > 0);
	});
	OrvaneFuzz::Require(bTaken && Answers == 1);
	return 0;
}
