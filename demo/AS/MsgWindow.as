// メッセージウィンドウ: 話者の名前と本文、スキップ、オート、リプレイのボタン。
// シナリオが最初に dlg_open 0 で開く (レイヤー 1: 画面の上に描かれ、サムネイルには入らない)。

// ボタンの絵柄は sys\msgwindow.parts の 1 行に 4 つ: 通常、ポインタの下、押下、無効。
const int kNormal = 0;
const int kHover = 1;
const int kPressed = 2;
const int kDisabled = 3;

// ボタンの ID: スキップはボタンマスクのビット (BTN_SKIP)、マスクのないボタンは 32 以降。
const uint kSkip = 1;
const uint kAuto = 32;
const uint kReplay = 33;

// テキストコントロールの ID と、ノベルシステムのテキストバッファ (0: 本文、1: 名前)。
const uint kName = 64;
const uint kMessage = 65;
const uint kNameBuffer = 1;
const uint kMessageBuffer = 0;

// ノベルシステムへのコマンド。
const uint kCommandSkip = 0;
const uint kCommandAuto = 1;
const uint kCommandReplay = 3;

// ボタンの位置と大きさ: 画面右下、本文の行より下。
const float kButtonTop = 568;
const float kButtonWidth = 64;
const float kButtonHeight = 24;

// ウィンドウの表示名 (0x5C を 2 バイト目に持つ文字を含む)。
const string kWindowName = "メッセージ表示ソフト";

void AddButton(uint id, float x, int row, const string &in pressed)
{
	const int first = row * 4;
	AddUIButton(id, x, kButtonTop, 0, 0, 0, kButtonWidth, kButtonHeight,
	            DirectPatNo(first + kHover), DirectPatNo(first + kNormal),
	            GetFunctionID(pressed), DirectPatNo(first + kDisabled));
}

void Initialize()
{
	LoadResource("sys\\msgwindow.png", "sys\\msgwindow.parts");
	// 白い文字: 名前は本文の上の行。
	AddUIText(kName, 48, 424, 0, kNameBuffer, -1);
	AddUIText(kMessage, 48, 464, 0, kMessageBuffer, -1);
	AddButton(kSkip, 560, 0, "void PressSkip()");
	AddButton(kAuto, 640, 1, "void PressAuto()");
	AddButton(kReplay, 720, 2, "void PressReplay()");
}

// 押されたボタン: 押下の絵柄を見せてコマンドを送り、少し待ってから戻る。
void Press(int row, uint command)
{
	SetPatNo(0, row * 4 + kPressed);
	SendCommandToNovelSystem(command);
	WaitCtrl(8);
	SendSignal(0);
}

void PressSkip() { Press(0, kCommandSkip); }
void PressAuto() { Press(1, kCommandAuto); }
void PressReplay() { Press(2, kCommandReplay); }
