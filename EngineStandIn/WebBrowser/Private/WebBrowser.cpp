#include "SWebBrowser.h"
#include "WebBrowserModule.h"
#include "StandIn/WebBrowserSeams.h"
#include "WebBrowserPageServer.h"
#include "StandIn/SlateJournal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"
#include "Serialization/JsonSerializer.h"
#include "Policies/CondensedJsonPrintPolicy.h"

using UE::StandIn::RecordUICall;

namespace
{
	bool GWebBrowserAvailable = true;
}

class FWebBrowserModule : public IWebBrowserModule
{
public:
	IWebBrowserSingleton* GetSingleton() override { return nullptr; }
	bool IsWebBrowserAvailable() const override { return GWebBrowserAvailable; }
};

IMPLEMENT_MODULE(FWebBrowserModule, WebBrowser)

// ---------------------------------------------------------------------------------------------------------------
// SWebBrowser

SWebBrowser::~SWebBrowser()
{
	UE::StandIn::PageServer::UnregisterBrowser(StandInPageId);
}

void SWebBrowser::Construct(const FArguments& InArgs, const TSharedPtr<IWebBrowserWindow>&)
{
	check(IsInGameThread());
	StandInPageId = UE::StandIn::PageServer::RegisterBrowser(this);
	BackgroundColor = InArgs._BackgroundColor;
	FrameRate = InArgs._BrowserFrameRate;
	bShowControls = InArgs._ShowControls;
	bShowAddressBar = InArgs._ShowAddressBar;
	bShowErrorMessage = InArgs._ShowErrorMessage;
	bSupportsTransparency = InArgs._SupportsTransparency;
	OnLoadCompleted = InArgs._OnLoadCompleted;
	OnLoadError = InArgs._OnLoadError;
	OnLoadStarted = InArgs._OnLoadStarted;
	OnConsoleMessage = InArgs._OnConsoleMessage;
	RecordUICall(TEXT("SWebBrowser::Construct"), { InArgs._InitialURL });
	if (InArgs._ContentsToLoad.IsSet())
	{
		LoadedContents = InArgs._ContentsToLoad.GetValue();
	}
	Url = InArgs._InitialURL;
	UE::StandIn::PageServer::SetPage(StandInPageId, Url, LoadedContents);
}

void SWebBrowser::Navigate(const FString& NewUrl)
{
	Url = NewUrl;
	bLoaded = false;
	// A new page starts without the objects bound only for the previous one.
	Bindings.RemoveAll([](const FStandInBinding& Binding) { return !Binding.bPermanent; });
	UE::StandIn::PageServer::SetPage(StandInPageId, Url, LoadedContents);
	OnLoadStarted.ExecuteIfBound();
}

void SWebBrowser::LoadURL(FString NewURL)
{
	check(IsInGameThread());
	RecordUICall(TEXT("SWebBrowser::LoadURL"), { NewURL });
	LoadedContents.Reset();
	Navigate(NewURL);
}

void SWebBrowser::LoadString(FString Contents, FString DummyURL)
{
	check(IsInGameThread());
	RecordUICall(TEXT("SWebBrowser::LoadString"), { DummyURL, FString::FromInt(Contents.Len()) });
	LoadedContents = Contents;
	Navigate(DummyURL);
}

void SWebBrowser::Reload()
{
	RecordUICall(TEXT("SWebBrowser::Reload"), { Url });
	Navigate(Url);
}

void SWebBrowser::StopLoad()
{
	RecordUICall(TEXT("SWebBrowser::StopLoad"), { Url });
}

void SWebBrowser::ExecuteJavascript(const FString& ScriptText)
{
	check(IsInGameThread());
	RecordUICall(TEXT("SWebBrowser::ExecuteJavascript"), { ScriptText });
	if (UE::StandIn::IsUIRecording()) { ExecutedScripts.Add(ScriptText); }
	UE::StandIn::PageServer::PushScript(StandInPageId, ScriptText);
}

void SWebBrowser::BindUObject(const FString& Name, UObject* Object, bool bIsPermanent)
{
	check(IsInGameThread());
	const FString Lower = Name.ToLower();
	RecordUICall(TEXT("SWebBrowser::BindUObject"), { Lower, bIsPermanent ? TEXT("Permanent") : TEXT("Transient") });
	Bindings.RemoveAll([&Lower](const FStandInBinding& Binding) { return Binding.Name == Lower; });
	Bindings.Add(FStandInBinding{ Lower, Object, bIsPermanent });
}

void SWebBrowser::UnbindUObject(const FString& Name, UObject* Object, bool bIsPermanent)
{
	check(IsInGameThread());
	const FString Lower = Name.ToLower();
	RecordUICall(TEXT("SWebBrowser::UnbindUObject"), { Lower });
	Bindings.RemoveAll([&](const FStandInBinding& Binding) { return Binding.Name == Lower && Binding.Object.Get() == Object; });
}

void SWebBrowser::StandInCompleteLoad()
{
	bLoaded = true;
	OnLoadCompleted.ExecuteIfBound();
}

void SWebBrowser::StandInSendConsoleMessage(const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity)
{
	OnConsoleMessage.ExecuteIfBound(Message, Source, Line, Severity);
}

// ---------------------------------------------------------------------------------------------------------------
// Calls from the page into bound objects

namespace
{
	bool JsonToValue(const FJsonValue& Json, const FProperty* Property, void* Value, FString& OutError);

	bool JsonToString(const FJsonValue& Json, FString& Out)
	{
		double Number = 0.0;
		bool bValue = false;
		switch (Json.Type)
		{
		case EJson::String: return Json.TryGetString(Out);
		case EJson::Number: Json.TryGetNumber(Number); Out = FString::SanitizeFloat(Number, 0); return true;
		case EJson::Boolean: Json.TryGetBool(bValue); Out = bValue ? TEXT("true") : TEXT("false"); return true;
		case EJson::Null: Out.Reset(); return true;
		default: return false;
		}
	}

	bool JsonToValue(const FJsonValue& Json, const FProperty* Property, void* Value, FString& OutError)
	{
		if (const FStrProperty* Str = CastField<FStrProperty>(Property))
		{
			FString Text;
			if (!JsonToString(Json, Text)) { OutError = TEXT("expected a string"); return false; }
			Str->SetPropertyValue(Value, Text);
			return true;
		}
		if (const FNameProperty* NameProp = CastField<FNameProperty>(Property))
		{
			FString Text;
			if (!JsonToString(Json, Text)) { OutError = TEXT("expected a string"); return false; }
			NameProp->SetPropertyValue(Value, FName(*Text));
			return true;
		}
		if (const FTextProperty* TextProp = CastField<FTextProperty>(Property))
		{
			FString Text;
			if (!JsonToString(Json, Text)) { OutError = TEXT("expected a string"); return false; }
			TextProp->SetPropertyValue(Value, FText::FromString(Text));
			return true;
		}
		if (const FBoolProperty* Bool = CastField<FBoolProperty>(Property))
		{
			bool bValue = false;
			double Number = 0.0;
			if (Json.TryGetBool(bValue)) { Bool->SetPropertyValue(Value, bValue); return true; }
			if (Json.Type == EJson::Number && Json.TryGetNumber(Number)) { Bool->SetPropertyValue(Value, Number != 0.0); return true; }
			OutError = TEXT("expected a boolean");
			return false;
		}
		if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			double Number = 0.0;
			if (Json.Type != EJson::Number || !Json.TryGetNumber(Number)) { OutError = TEXT("expected a number"); return false; }
			if (Numeric->IsFloatingPoint())
			{
				Numeric->SetFloatingPointPropertyValue(Value, Number);
			}
			else
			{
				Numeric->SetIntPropertyValue(Value, (int64)Number);
			}
			return true;
		}
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
			if (!Json.TryGetArray(Items)) { OutError = TEXT("expected an array"); return false; }
			FScriptArrayHelper Helper(Array, Value);
			Helper.EmptyAndAddValues(Items->Num());
			for (int32 Index = 0; Index < Items->Num(); ++Index)
			{
				if (!(*Items)[Index].IsValid() || !JsonToValue(*(*Items)[Index], Array->Inner, Helper.GetRawPtr(Index), OutError))
				{
					OutError = FString::Printf(TEXT("element %d: %s"), Index, *OutError);
					return false;
				}
			}
			return true;
		}
		OutError = FString::Printf(TEXT("parameter type %s is not supported"), *Property->GetCPPType());
		return false;
	}

	TSharedPtr<FJsonValue> ValueToJson(const FProperty* Property, const void* Value)
	{
		if (const FStrProperty* Str = CastField<FStrProperty>(Property)) { return MakeShared<FJsonValueString>(Str->GetPropertyValue(Value)); }
		if (const FNameProperty* NameProp = CastField<FNameProperty>(Property)) { return MakeShared<FJsonValueString>(NameProp->GetPropertyValue(Value).ToString()); }
		if (const FTextProperty* TextProp = CastField<FTextProperty>(Property)) { return MakeShared<FJsonValueString>(TextProp->GetPropertyValue(Value).ToString()); }
		if (const FBoolProperty* Bool = CastField<FBoolProperty>(Property)) { return MakeShared<FJsonValueBoolean>(Bool->GetPropertyValue(Value)); }
		if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			return MakeShared<FJsonValueNumber>(Numeric->IsFloatingPoint() ? Numeric->GetFloatingPointPropertyValue(Value) : (double)Numeric->GetSignedIntPropertyValue(Value));
		}
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			TArray<TSharedPtr<FJsonValue>> Items;
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				Items.Add(ValueToJson(Array->Inner, Helper.GetRawPtr(Index)));
			}
			return MakeShared<FJsonValueArray>(Items);
		}
		return MakeShared<FJsonValueNull>();
	}

	FString WriteJsonValue(const TSharedPtr<FJsonValue>& Value)
	{
		// Written as a one-element array, then unwrapped: the writer takes arrays and objects at the top.
		FString Text;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
		FJsonSerializer::Serialize(TArray<TSharedPtr<FJsonValue>>{ Value }, Writer);
		return Text.Mid(1, Text.Len() - 2);
	}

	UFunction* FindFunctionByLowerName(UObject* Object, const FString& LowerName)
	{
		for (TFieldIterator<UFunction> It(Object->GetClass()); It; ++It)
		{
			if (It->GetName().ToLower() == LowerName)
			{
				return *It;
			}
		}
		return nullptr;
	}

	/** A parameter block that cleans up after itself. */
	struct FParameterBlock
	{
		explicit FParameterBlock(UFunction* InFunction) : Function(InFunction)
		{
			Memory.SetNumZeroed(FMath::Max<int32>(InFunction->ParmsSize, 1));
			Function->InitializeStruct(Memory.GetData());
		}
		~FParameterBlock() { Function->DestroyStruct(Memory.GetData()); }
		void* Get() { return Memory.GetData(); }

		UFunction* Function;
		TArray<uint8> Memory;
	};
}

namespace UE::StandIn
{
	void SetWebBrowserAvailable(bool bAvailable)
	{
		GWebBrowserAvailable = bAvailable;
	}

	void CompleteBrowserLoad(SWebBrowser& Browser)
	{
		Browser.StandInCompleteLoad();
	}

	void SendBrowserConsoleMessage(SWebBrowser& Browser, const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity)
	{
		Browser.StandInSendConsoleMessage(Message, Source, Line, Severity);
	}

	FBoundCallResult CallBoundFunction(SWebBrowser& Browser, const FString& ObjectName, const FString& FunctionName, const FString& ArgumentsJson)
	{
		FBoundCallResult Result;
		TArray<TSharedPtr<FJsonValue>> Arguments;
		if (!ArgumentsJson.TrimStartAndEnd().IsEmpty() && !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ArgumentsJson), Arguments))
		{
			Result.Error = TEXT("arguments are not a JSON array");
			return Result;
		}
		Result.bOk = PageServer::CallBound(Browser, ObjectName, FunctionName, Arguments, Result.Error, [&Result](const FProperty* ReturnProperty, const void* Value)
			{
				if (ReturnProperty) { Result.ResultJson = WriteJsonValue(ValueToJson(ReturnProperty, Value)); }
			});
		return Result;
	}
}

namespace UE::StandIn::PageServer
{
	bool CallBound(SWebBrowser& Browser, const FString& ObjectName, const FString& FunctionName, const TArray<TSharedPtr<FJsonValue>>& Arguments, FString& OutError,
		TFunctionRef<void(const FProperty* ReturnProperty, const void* Value)> UseResult)
	{
		check(IsInGameThread());
		const FString LowerObject = ObjectName.ToLower();
		const SWebBrowser::FStandInBinding* Binding = Browser.GetStandInBindings().FindByPredicate([&](const SWebBrowser::FStandInBinding& B) { return B.Name == LowerObject; });
		UObject* Object = Binding ? Binding->Object.Get() : nullptr;
		if (!Object)
		{
			OutError = FString::Printf(TEXT("no object bound as %s"), *LowerObject);
			return false;
		}
		UFunction* Function = FindFunctionByLowerName(Object, FunctionName.ToLower());
		if (!Function)
		{
			OutError = FString::Printf(TEXT("%s has no function %s"), *LowerObject, *FunctionName.ToLower());
			return false;
		}

		FParameterBlock Parameters(Function);
		FProperty* ReturnProperty = nullptr;
		int32 ArgumentIndex = 0;
		for (TFieldIterator<FProperty> It(Function); It; ++It)
		{
			FProperty* Param = *It;
			if (!Param->HasAnyPropertyFlags(CPF_Parm))
			{
				continue;
			}
			if (Param->HasAnyPropertyFlags(CPF_ReturnParm))
			{
				ReturnProperty = Param;
				continue;
			}
			const int32 Index = ArgumentIndex++;
			if (Index >= Arguments.Num() || !Arguments[Index].IsValid())
			{
				continue; // missing arguments keep their defaults, as undefined does
			}
			FString Error;
			if (!JsonToValue(*Arguments[Index], Param, Param->ContainerPtrToValuePtr<void>(Parameters.Get()), Error))
			{
				OutError = FString::Printf(TEXT("argument %d (%s): %s"), Index, *Param->GetName(), *Error);
				return false;
			}
		}

		if (IsUIRecording()) { RecordUICall(TEXT("SWebBrowser::CallBoundFunction"), { LowerObject, FunctionName.ToLower(), WriteJsonValue(MakeShared<FJsonValueArray>(Arguments)) }); }
		Object->ProcessEvent(Function, Parameters.Get());
		UseResult(ReturnProperty, ReturnProperty ? ReturnProperty->ContainerPtrToValuePtr<void>(Parameters.Get()) : nullptr);
		return true;
	}

	namespace
	{
		/**
		 * Writes Text as UTF-8 to Dest, or only counts its bytes (bWrite false). With bJson, as the inside of a JSON
		 * string: quotes, backslashes, control characters and surrogates without their pair are escaped. Without,
		 * the text as it is, and -1 for a surrogate without its pair, which UTF-8 cannot carry.
		 */
		template <bool bWrite>
		int64 EncodeUtf8(const FString& Text, bool bJson, char* Dest)
		{
			int64 Size = 0;
			const auto Put = [Dest, &Size](uint32 Byte) { if constexpr (bWrite) { Dest[Size] = (char)Byte; } ++Size; };
			const auto PutEscape = [&Put](uint32 Unit) { static const char Hex[] = "0123456789abcdef"; for (const uint32 Byte : { (uint32)'\\', (uint32)'u', (uint32)Hex[(Unit >> 12) & 15], (uint32)Hex[(Unit >> 8) & 15], (uint32)Hex[(Unit >> 4) & 15], (uint32)Hex[Unit & 15] }) { Put(Byte); } };
			const TCHAR* Chars = *Text;
			const int32 Length = Text.Len();
			for (int32 Index = 0; Index < Length; ++Index)
			{
				const uint32 C = (uint32)Chars[Index];
				if (C < 0x80)
				{
					if (bJson && (C == '"' || C == '\\')) { Put('\\'); Put(C); }
					else if (bJson && C < 0x20) { PutEscape(C); }
					else { Put(C); }
				}
				else if (C < 0x800) { Put(0xC0 | (C >> 6)); Put(0x80 | (C & 0x3F)); }
				else if ((C & 0xF800) != 0xD800) { Put(0xE0 | (C >> 12)); Put(0x80 | ((C >> 6) & 0x3F)); Put(0x80 | (C & 0x3F)); }
				else if (C < 0xDC00 && Index + 1 < Length && ((uint32)Chars[Index + 1] & 0xFC00) == 0xDC00)
				{
					const uint32 Code = 0x10000 + ((C - 0xD800) << 10) + ((uint32)Chars[++Index] - 0xDC00);
					Put(0xF0 | (Code >> 18)); Put(0x80 | ((Code >> 12) & 0x3F)); Put(0x80 | ((Code >> 6) & 0x3F)); Put(0x80 | (Code & 0x3F));
				}
				else if (bJson) { PutEscape(C); }
				else { return -1; }
			}
			return Size;
		}
	}

	void AppendJsonUtf8(std::string& Out, const FProperty* Property, const void* Value)
	{
		const FStrProperty* Str = CastField<FStrProperty>(Property);
		if (!Str)
		{
			Out += TCHAR_TO_UTF8(*WriteJsonValue(ValueToJson(Property, Value)));
			return;
		}
		// Measured first, then written in place: a long text is never copied again on its way.
		const FString& Text = *Str->GetPropertyValuePtr(Value);
		const size_t At = Out.size();
		Out.resize(At + (size_t)EncodeUtf8<false>(Text, true, nullptr) + 2);
		Out[At] = '"';
		EncodeUtf8<true>(Text, true, Out.data() + At + 1);
		Out.back() = '"';
	}

	bool AppendUtf8Text(std::string& Out, const FString& Text)
	{
		const int64 Size = EncodeUtf8<false>(Text, false, nullptr);
		if (Size < 0) { return false; }
		const size_t At = Out.size();
		Out.resize(At + (size_t)Size);
		EncodeUtf8<true>(Text, false, Out.data() + At);
		return true;
	}
}
