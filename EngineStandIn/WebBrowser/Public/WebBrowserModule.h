// IWebBrowserModule: the browser module. Headless: the browser runtime is "available" unless a test says not.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

class IWebBrowserSingleton;

class IWebBrowserModule : public IModuleInterface
{
public:
	static IWebBrowserModule& Get() { return FModuleManager::LoadModuleChecked<IWebBrowserModule>(TEXT("WebBrowser")); }
	static bool IsAvailable() { return FModuleManager::Get().IsModuleLoaded(TEXT("WebBrowser")); }

	virtual IWebBrowserSingleton* GetSingleton() = 0;
	virtual bool IsWebBrowserAvailable() const = 0;
};
