// Nothing of its own: tests/web/harness.js runs chrome.tabs.goBack() here, the browser's own
// back navigation, as its back button and a phone's back gesture use it.
