// The proxy's requests as a switch over the operation code.
void ProxyQueueEntry::Execute(IProtocolStackProxyServer& server) {
  HRESULT hr = E_FAIL;
  switch (operation) {
    case kProxyClose: result = SUCCEEDED(hr = server.PS_CloseProtocolStack(handle, &err)); break;
    case kProxyCloseAll: result = SUCCEEDED(hr = server.PS_CloseAllProtocolStacks(&err)); break;
    default: break;
  }
}
