// Stand-in for the header tool's output for OrvaneAIBridge.h: registers UOrvaneAIBridge with its UFUNCTIONs, each
// with its parameters in declaration order, and a thunk that reads them from the call's parameter block.
#include "EditorUI/OrvaneAIBridge.h"
#include "UObject/GeneratedCppIncludes.h"

#include <type_traits>
#include <utility>

namespace
{
	using UE::CoreUObject::Private::FNativeClassDescription;
	using UE::CoreUObject::Private::FNativeParamDesc;

	template <typename T>
	T ReadParameter(const FProperty* Property, const uint8* Locals)
	{
		return *Property->ContainerPtrToValuePtr<T>(Locals);
	}

	template <>
	bool ReadParameter<bool>(const FProperty* Property, const uint8* Locals)
	{
		return CastField<FBoolProperty>(Property)->GetPropertyValue_InContainer(Locals);
	}

	template <typename R, typename... A, size_t... I>
	void CallWithParameters(UOrvaneAIBridge* Bridge, R (UOrvaneAIBridge::*Method)(A...), const TArray<FProperty*>& Parameters, const uint8* Locals, void* Result,
		std::index_sequence<I...>)
	{
		if constexpr (std::is_void_v<R>)
		{
			(Bridge->*Method)(ReadParameter<std::decay_t<A>>(Parameters[I], Locals)...);
		}
		else
		{
			R Value = (Bridge->*Method)(ReadParameter<std::decay_t<A>>(Parameters[I], Locals)...);
			if (Result) { *(R*)Result = MoveTemp(Value); }
		}
	}

	template <typename R, typename... A>
	constexpr size_t ArityOf(R (UOrvaneAIBridge::*)(A...)) { return sizeof...(A); }

	template <auto Method>
	void BridgeThunk(UObject* Context, FFrame& Stack, void* Result)
	{
		TArray<FProperty*> Parameters;
		for (TFieldIterator<FProperty> It(Stack.Node); It; ++It)
		{
			if (It->HasAnyPropertyFlags(CPF_Parm) && !It->HasAnyPropertyFlags(CPF_ReturnParm)) { Parameters.Add(*It); }
		}
		constexpr size_t Arity = ArityOf(Method);
		check(Parameters.Num() == (int32)Arity);
		CallWithParameters(static_cast<UOrvaneAIBridge*>(Context), Method, Parameters, Stack.Locals, Result, std::make_index_sequence<Arity>{});
	}

	template <auto Method>
	void DescribeBridgeFunction(FNativeClassDescription& D, const TCHAR* Name, std::initializer_list<FNativeParamDesc> Params, const TCHAR* ReturnType)
	{
		D.DeclareFunction(Name, &BridgeThunk<Method>, FUNC_Public | FUNC_Native, Params, ReturnType);
	}
}

IMPLEMENT_CLASS_DESCRIBED(UOrvaneAIBridge)
void UOrvaneAIBridge::StandInDescribeNative(FNativeClassDescription& D)
{
	DescribeBridgeFunction<&UOrvaneAIBridge::SendMessage>(D, TEXT("SendMessage"), { { TEXT("Text"), TEXT("FString") }, { TEXT("bIncludeBlueprint"), TEXT("bool") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SendMessageWithImages>(D, TEXT("SendMessageWithImages"), { { TEXT("Text"), TEXT("FString") }, { TEXT("bIncludeBlueprint"), TEXT("bool") }, { TEXT("ImagesJson"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SendMessageWithRefs>(D, TEXT("SendMessageWithRefs"), { { TEXT("Text"), TEXT("FString") }, { TEXT("RefsJson"), TEXT("FString") }, { TEXT("ImagesJson"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::EnqueueMessage>(D, TEXT("EnqueueMessage"), { { TEXT("Text"), TEXT("FString") }, { TEXT("RefsJson"), TEXT("FString") }, { TEXT("ImagesJson"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SteerNow>(D, TEXT("SteerNow"), { { TEXT("Text"), TEXT("FString") }, { TEXT("RefsJson"), TEXT("FString") }, { TEXT("ImagesJson"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SteerQueued>(D, TEXT("SteerQueued"), { { TEXT("Id"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::RemoveQueued>(D, TEXT("RemoveQueued"), { { TEXT("Id"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::MoveQueued>(D, TEXT("MoveQueued"), { { TEXT("Id"), TEXT("FString") }, { TEXT("NewIndex"), TEXT("int32") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::EditQueued>(D, TEXT("EditQueued"), { { TEXT("Id"), TEXT("FString") }, { TEXT("NewText"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetQueueJson>(D, TEXT("GetQueueJson"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::Abort>(D, TEXT("Abort"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::CancelSend>(D, TEXT("CancelSend"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::AnswerQuestion>(D, TEXT("AnswerQuestion"), { { TEXT("QuestionId"), TEXT("FString") }, { TEXT("AnswersJson"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::ListSessions>(D, TEXT("ListSessions"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::LoadSession>(D, TEXT("LoadSession"), { { TEXT("SessionId"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::LoadSessionSlice>(D, TEXT("LoadSessionSlice"), { { TEXT("SessionId"), TEXT("FString") }, { TEXT("Before"), TEXT("int64") }, { TEXT("MaxEntries"), TEXT("int32") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::DeleteSession>(D, TEXT("DeleteSession"), { { TEXT("SessionId"), TEXT("FString") } }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::NewSession>(D, TEXT("NewSession"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SetSessionId>(D, TEXT("SetSessionId"), { { TEXT("SessionId"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::SaveTabState>(D, TEXT("SaveTabState"), { { TEXT("Json"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::LoadTabState>(D, TEXT("LoadTabState"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::BuildPlan>(D, TEXT("BuildPlan"), { { TEXT("FilePath"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::OpenPlanInEditor>(D, TEXT("OpenPlanInEditor"), { { TEXT("FilePath"), TEXT("FString") }, { TEXT("EditorName"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetSourceCodeEditors>(D, TEXT("GetSourceCodeEditors"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetPlanEditor>(D, TEXT("GetPlanEditor"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetPlanEditor>(D, TEXT("SetPlanEditor"), { { TEXT("EditorName"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetProjectContextStatus>(D, TEXT("GetProjectContextStatus"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetImportSources>(D, TEXT("GetImportSources"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::ImportSources>(D, TEXT("ImportSources"), { { TEXT("SelectedIdsJson"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::InitProjectContext>(D, TEXT("InitProjectContext"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::DismissOnboarding>(D, TEXT("DismissOnboarding"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetModel>(D, TEXT("GetModel"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetModel>(D, TEXT("SetModel"), { { TEXT("ModelAlias"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetAvailableModels>(D, TEXT("GetAvailableModels"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetThinkingMode>(D, TEXT("GetThinkingMode"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetThinkingMode>(D, TEXT("SetThinkingMode"), { { TEXT("Mode"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetThinkingBudgetTokens>(D, TEXT("GetThinkingBudgetTokens"), {  }, TEXT("int32"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetEffortLevel>(D, TEXT("GetEffortLevel"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetEffortLevel>(D, TEXT("SetEffortLevel"), { { TEXT("Level"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetFastMode>(D, TEXT("GetFastMode"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetFastMode>(D, TEXT("SetFastMode"), { { TEXT("State"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::HasApiKey>(D, TEXT("HasApiKey"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetStoredKeyStatus>(D, TEXT("GetStoredKeyStatus"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetApiKey>(D, TEXT("SetApiKey"), { { TEXT("Key"), TEXT("FString") } }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::ClearApiKey>(D, TEXT("ClearApiKey"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::OpenSettings>(D, TEXT("OpenSettings"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::IsCodexNoticeSeen>(D, TEXT("IsCodexNoticeSeen"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::MarkCodexNoticeSeen>(D, TEXT("MarkCodexNoticeSeen"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetCodexEnvWarning>(D, TEXT("GetCodexEnvWarning"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::BeginOrvaneLogin>(D, TEXT("BeginOrvaneLogin"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::PollOrvaneLogin>(D, TEXT("PollOrvaneLogin"), { { TEXT("Code"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::OrvaneLogout>(D, TEXT("OrvaneLogout"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::HasOrvaneSession>(D, TEXT("HasOrvaneSession"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetSessionEmail>(D, TEXT("GetSessionEmail"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::IsEulaAccepted>(D, TEXT("IsEulaAccepted"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetEulaVersion>(D, TEXT("GetEulaVersion"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetEulaUrl>(D, TEXT("GetEulaUrl"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetSettingsFileStatus>(D, TEXT("GetSettingsFileStatus"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::AcceptEula>(D, TEXT("AcceptEula"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::IsTelemetryConsentKnown>(D, TEXT("IsTelemetryConsentKnown"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::IsTelemetryConsented>(D, TEXT("IsTelemetryConsented"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::AcceptTelemetryConsent>(D, TEXT("AcceptTelemetryConsent"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::CheckForUpdate>(D, TEXT("CheckForUpdate"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::AutoCheckForUpdate>(D, TEXT("AutoCheckForUpdate"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::InstallUpdate>(D, TEXT("InstallUpdate"), { { TEXT("AssetURL"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::RestartEditor>(D, TEXT("RestartEditor"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetActiveBlueprintPath>(D, TEXT("GetActiveBlueprintPath"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::OpenAsset>(D, TEXT("OpenAsset"), { { TEXT("AssetPath"), TEXT("FString") } }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SearchAssets>(D, TEXT("SearchAssets"), { { TEXT("Query"), TEXT("FString") }, { TEXT("TypeFilter"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetServerStatus>(D, TEXT("GetServerStatus"), {  }, TEXT("bool"));
	DescribeBridgeFunction<&UOrvaneAIBridge::GetClipboard>(D, TEXT("GetClipboard"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::SetClipboard>(D, TEXT("SetClipboard"), { { TEXT("Text"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::GetClipboardImage>(D, TEXT("GetClipboardImage"), {  }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::ReadImageBase64>(D, TEXT("ReadImageBase64"), { { TEXT("Filename"), TEXT("FString") } }, TEXT("FString"));
	DescribeBridgeFunction<&UOrvaneAIBridge::OpenInBrowser>(D, TEXT("OpenInBrowser"), { { TEXT("Url"), TEXT("FString") } }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::RequestDiffState>(D, TEXT("RequestDiffState"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::AcceptChanges>(D, TEXT("AcceptChanges"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::RejectChanges>(D, TEXT("RejectChanges"), {  }, nullptr);
	DescribeBridgeFunction<&UOrvaneAIBridge::ReapplyChanges>(D, TEXT("ReapplyChanges"), {  }, nullptr);
}
